#include "video_processor/av/source_file.h"

#include "video_processor/av/av_path.h"

#include <QFileInfo>

namespace source_file {

const char* const CONTAINERS = "mov,matroska,avi,flv,asf,asf_o,mpegts,mpeg,rm,ogg,mxf";

namespace {

struct Options {
    AVDictionary* list = nullptr;
    Options() = default;
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    ~Options() { av_dict_free(&list); }
    void set(const char* key, const char* value) { av_dict_set(&list, key, value, AV_DICT_DONT_OVERWRITE); }
};

Source failed(Failure failure, int code)
{
    Source source;
    source.failure = failure;
    source.code = code;
    return source;
}

}  // namespace

Source open(const QString& path, const AVIOInterruptCB* interrupt)
{
    // A named pipe or a device could block the open or a read for good,
    // where no stop reaches the reader.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return failed(Failure::not_a_file, 0);
    const QByteArray name = av_path(path);

    // The file is opened apart from its header, so that a failure to open it
    // (a missing file, no permission) is told from a damaged one.
    Source source;
    AVIOContext* file = nullptr;
    {
        Options options;
        options.set("protocol_whitelist", "file");
        const int ret = avio_open2(&file, name.constData(), AVIO_FLAG_READ, interrupt, &options.list);
        if (ret < 0)
            return failed(Failure::cannot_open, ret);
    }
    source.file.reset(file);

    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return failed(Failure::unreadable, AVERROR(ENOMEM));
    context->pb = file;
    if (interrupt)
        context->interrupt_callback = *interrupt;
    Options options;
    options.set("protocol_whitelist", "file");
    options.set("format_whitelist", CONTAINERS);
    // As the ffmpeg program opens its inputs.
    options.set("scan_all_pmts", "1");
    const int ret = avformat_open_input(&context, name.constData(), nullptr, &options.list);
    if (ret < 0)  // the context was freed by the failed open; the file is still ours
        return failed(Failure::unreadable, ret);
    source.input.reset(context);
    return source;
}

}  // namespace source_file
