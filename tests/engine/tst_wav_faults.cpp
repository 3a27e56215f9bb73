// WAV files that lie, break or collide: refused with a message that names the
// file, and never a short or half-written output that looks complete.

#include "test_media.h"
#include "video_processor/job_error.h"
#include "video_processor/output/file_identity.h"
#include "video_processor/output/pending_output.h"
#include "video_processor/wav/mirror_transform.h"
#include "video_processor/wav/wav_io.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sndfile.h>

#include <optional>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using Direction = mirror_transform::Direction;

namespace {

// The fields of a hand-made WAV header; the defaults make a good 16-bit stereo file.
struct Header {
    // Also selects the layout: with "RF64" wav_bytes adds a ds64 chunk and marks the 32-bit sizes
    // as unset. Other texts change just these four letters.
    QByteArray riff = "RIFF";
    // The sample format in the WAV standard: 1 is integer PCM, 3 is IEEE float.
    quint16 tag = 1;
    quint16 channels = 2;
    quint32 rate = 44100;
    quint16 bits = 16;
    std::optional<quint16> block_align;  // channels * bits / 8 unless set
    std::optional<quint32> data_size;    // the bytes present unless set
    std::optional<quint64> ds64_data;    // RF64 only: the 64-bit data size
    int frames = 100;                    // frames actually present
    // When false, the whole chunk is left out and not just emptied; the same goes for `data`.
    bool fmt = true;
    bool data = true;
};

// These helpers convert their own copy of v to little-endian and append its bytes, so the result
// is the same on each host: put16 of 0x0102 adds 02 and then 01.
void put16(QByteArray& b, quint16 v) { b.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2); }
void put32(QByteArray& b, quint32 v) { b.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4); }
void put64(QByteArray& b, quint64 v) { b.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 8); }

QByteArray wav_bytes(const Header& h)
{
    // Bytes per frame: 2 channels * 16 bits / 8 = 4 by default. A value set by the row also goes
    // into the byte rate and the amount of samples below.
    const quint16 align = h.block_align.value_or(static_cast<quint16>(h.channels * h.bits / 8));
    // By default 100 frames * 4 = 400 bytes. The floor of 1 keeps some sound in the file even when
    // the frame size works out as 0.
    const QByteArray samples(h.frames * std::max<int>(align, 1), '\x05');
    QByteArray b = h.riff;
    // In the plain layout 36 bytes follow this field before the samples: 4 for "WAVE", 24 for the
    // format chunk and 8 for the head of the data chunk. In RF64 the all-ones value says that the
    // size is in ds64.
    put32(b, h.riff == "RF64" ? 0xFFFFFFFFu : static_cast<quint32>(36 + samples.size()));
    b += "WAVE";
    if (h.riff == "RF64") {
        b += "ds64";
        // 28 bytes: three 64-bit numbers (file size, data size, sample count) and the 32-bit
        // length of a table, here without entries.
        put32(b, 28);
        put64(b, 36 + static_cast<quint64>(samples.size()));
        put64(b, h.ds64_data.value_or(static_cast<quint64>(samples.size())));
        put64(b, 0);
        put32(b, 0);
    }
    if (h.fmt) {
        b += "fmt ";
        // 16 bytes: four 16-bit and two 32-bit fields, the plain form without an extension.
        put32(b, 16);
        put16(b, h.tag);
        put16(b, h.channels);
        put32(b, h.rate);
        put32(b, h.rate * align);
        put16(b, align);
        put16(b, h.bits);
    }
    if (h.data) {
        b += "data";
        // `data_size` changes just the claim in the header, while the samples that follow stay as
        // they are. That is how a row makes a file that lies about its length. For RF64 the claim
        // comes from ds64_data instead.
        put32(b, h.riff == "RF64" ? 0xFFFFFFFFu : h.data_size.value_or(static_cast<quint32>(samples.size())));
        b += samples;
    }
    return b;
}

using test_media::bytes_of;
using test_media::write_file;

// Gives a JobError back as a value, so the loops can check one direction and go on to the next.
// Empty means that the transform went through.
std::optional<JobError> transform_error(const QString& in, const QString& out, Direction direction = Direction::Forward)
{
    try {
        mirror_transform::transform_file(in, out, direction);
    } catch (const JobError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

// Lets Header travel as a column of test data. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Header)

class TestWavFaults : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int serial_ = 0;

    // Gives a new path without creating the file. The tests that expect no output depend on
    // nothing being there beforehand.
    QString fresh() { return dir_.filePath(QStringLiteral("w%1.wav").arg(++serial_)); }

private slots:
    void cleanup()
    {
        // no temporary output is ever left behind
        QCOMPARE(QDir(dir_.path()).entryList({PENDING_OUTPUT_PREFIX + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // Refused before the output is opened, in words that name the file and
    // what is wrong with it.
    void refused_data()
    {
        QTest::addColumn<Header>("header");
        QTest::addColumn<QString>("reason");
        // `h` is set back to the defaults between the cases, so that each row has a single fault.
        Header h;
        h.rate = 0;
        QTest::newRow("rate 0") << h << QStringLiteral("采样率无效");
        h = {};
        // One above the highest accepted rate; accepted_data holds the 768000 itself. The 65
        // channels below stand against its 64 in the same way.
        h.rate = 768001;
        QTest::newRow("rate above 768000") << h << QStringLiteral("采样率无效");
        h = {};
        h.channels = 0;
        // With no channels the frame size would work out as 0, a second fault. Fixing it at 4
        // leaves the channel count as the thing to complain about.
        h.block_align = 4;
        QTest::newRow("no channels") << h << QStringLiteral("声道数无效");
        h = {};
        h.channels = 65;
        QTest::newRow("65 channels") << h << QStringLiteral("声道数无效");
        h = {};
        h.tag = 3;
        h.bits = 32;
        QTest::newRow("32-bit float") << h << QStringLiteral("不支持的 WAV 格式：32 位浮点");
        h = {};
        h.bits = 24;
        QTest::newRow("24-bit") << h << QStringLiteral("不支持的 WAV 格式：24 位整数");
        h = {};
        // 2 channels of 16 bits need 4 bytes a frame, so 3 contradicts the other fields.
        h.block_align = 3;
        QTest::newRow("frame size not channels x width") << h << QStringLiteral("格式块无效");
        h = {};
        // Ten times the 400 bytes that are there.
        h.data_size = 4000;
        QTest::newRow("data claims more than the file holds") << h << QStringLiteral("文件不完整");
        h = {};
        h.riff = "RF64";
        // 16 below 2^63: it still fits a signed 64-bit number, but adding the position of the data
        // to it would overflow.
        h.ds64_data = 0x7FFFFFFFFFFFFFF0ull;
        QTest::newRow("RF64 claiming 2^63 bytes") << h << QStringLiteral("文件不完整");
        // As a signed number this would be -1, so a size check done in signed arithmetic could let
        // it through. `h` is not reset here and stays RF64.
        h.ds64_data = 0xFFFFFFFFFFFFFFFFull;
        QTest::newRow("RF64 claiming 2^64 bytes") << h << QStringLiteral("文件不完整");
        // The file holds 400 bytes of sound, so the claim misses by the smallest possible amount.
        h.ds64_data = 401;
        QTest::newRow("RF64 one byte short") << h << QStringLiteral("文件不完整");
        h = {};
        h.data = false;
        QTest::newRow("no data chunk") << h << QStringLiteral("缺少数据块");
        h = {};
        h.fmt = false;
        QTest::newRow("no format chunk") << h << QStringLiteral("缺少格式块");
        h = {};
        h.riff = "RIFX";
        QTest::newRow("big-endian") << h << QStringLiteral("大端字节序");
    }

    void refused()
    {
        QFETCH(Header, header);
        QFETCH(QString, reason);
        const QString in = fresh();
        const QString out = fresh();
        QVERIFY(write_file(in, wav_bytes(header)));
        // Both directions read the same kind of input, so a file refused in one has to be refused
        // in the other with the same reason.
        for (const Direction direction : {Direction::Forward, Direction::Inverse}) {
            const auto error = transform_error(in, out, direction);
            QVERIFY(error);
            QVERIFY2(error->text().contains(reason), qPrintable(error->text()));
            QVERIFY2(error->text().contains(QDir::toNativeSeparators(in)), qPrintable(error->text()));
            QVERIFY(!QFile::exists(out));
        }
    }

    // The limits themselves, a streamed file whose header has no length, and
    // chunks after the data are all sound.
    void accepted_data()
    {
        QTest::addColumn<Header>("header");
        QTest::addColumn<int>("frames");
        Header h;
        h.channels = 64;
        QTest::newRow("64 channels") << h << 100;
        h = {};
        h.rate = 768000;
        QTest::newRow("768000 Hz") << h << 100;
        h = {};
        // All ones in the size field is what a writer leaves when it cannot go back to fill in the
        // length. The length then comes from the bytes present: 400 / 4 = 100 frames.
        h.data_size = 0xFFFFFFFFu;
        QTest::newRow("streamed, length unknown") << h << 100;
        h = {};
        // The header claims 200 of the 400 bytes, so 50 frames are sound and the rest must not be
        // read as such.
        h.data_size = 200;
        QTest::newRow("data followed by other bytes") << h << 50;
        h = {};
        h.riff = "RF64";
        QTest::newRow("RF64") << h << 100;
    }

    void accepted()
    {
        QFETCH(Header, header);
        QFETCH(int, frames);
        const QString in = fresh();
        const QString out = fresh();
        QVERIFY(write_file(in, wav_bytes(header)));
        const auto error = transform_error(in, out);
        QVERIFY2(!error, error ? qPrintable(error->text()) : "");
        const auto result = test_media::read_wav(out);
        QVERIFY(result);
        QCOMPARE(result->frames(), frames);
        QCOMPARE(result->rate, static_cast<int>(header.rate));
    }

    // An RF64 input gives the very bytes that the same sound as a plain WAV gives.
    void rf64_input_as_plain()
    {
        test_media::Wav wav;
        // A fixed sequence that jumps across the 16-bit range, from -32768 to -24849 and so on, so
        // each run tests the same values. The largest product, about 158 million, fits an int.
        for (int i = 0; i < 20000; ++i)
            wav.samples.push_back((i * 7919) % 65536 - 32768);
        const QString plain = fresh();
        const QString rf64 = fresh();
        QVERIFY(test_media::write_wav(plain, wav, test_media::pcm16()));
        QVERIFY(test_media::write_wav(rf64, wav, SF_FORMAT_RF64 | SF_FORMAT_PCM_16));
        // Makes sure the file really is RF64; otherwise the test would compare two plain files.
        QCOMPARE(bytes_of(rf64).left(4), QByteArray("RF64"));
        for (const Direction direction : {Direction::Forward, Direction::Inverse}) {
            const QString a = fresh();
            const QString b = fresh();
            mirror_transform::transform_file(plain, a, direction);
            mirror_transform::transform_file(rf64, b, direction);
            // The whole files are compared, headers included, so the kind of the input must leave
            // no trace in the output.
            QCOMPARE(bytes_of(b), bytes_of(a));
        }
    }

    // Data past a plain header's 4 GiB is written as RF64 and reads back whole.
    void rf64_output()
    {
        // The arguments are frames, channels and bytes per sample, so one frame here takes 4
        // bytes. 7 hours make 4,445,280,000 bytes, above the 32-bit limit of 4,294,967,295, and 6
        // hours make 3,810,240,000.
        QCOMPARE(wav_io::container_for(1000, 2, 2), wav_io::Container::Wav);
        QCOMPARE(wav_io::container_for(44100LL * 60 * 60 * 7, 2, 2), wav_io::Container::Rf64);  // 7 h: 4.4 GB
        QCOMPARE(wav_io::container_for(44100LL * 60 * 60 * 6, 2, 2), wav_io::Container::Wav);   // 6 h: 3.8 GB

        const QString path = fresh();
        const std::vector<std::int16_t> samples{1, -1, 2, -2, 32767, -32768};
        {
            // The container is forced, so three frames are enough to test the RF64 path without
            // writing 4 GB. The block ends the writer before the file is read back.
            wav_io::Writer writer(path, 2, 44100, 2, wav_io::Container::Rf64);
            writer.write(samples.data(), 3);
            writer.close();
        }
        QCOMPARE(bytes_of(path).left(4), QByteArray("RF64"));
        wav_io::Reader reader(path);
        QCOMPARE(reader.frames(), 3);
        std::vector<std::int16_t> back(6);
        // Counts are in frames while the buffers hold single values: 3 frames of 2 channels fill
        // 6.
        QCOMPARE(reader.read(back.data(), 3), 3);
        QCOMPARE(back, samples);
    }

    // A file cut while it is read ends in an error, not in a short track.
    void cut_while_reading()
    {
        const QString in = fresh();
        QVERIFY(write_file(in, wav_bytes(Header{})));
        wav_io::Reader reader(in);
        QCOMPARE(reader.frames(), 100);
        // Keeps the 44 bytes of header and 40 of the 100 frames at 4 bytes each. The reader has
        // already taken the length from the header and still expects 100.
        QVERIFY(QFile::resize(in, 44 + 40 * 4));
        std::vector<std::int16_t> buffer(200 * 2);
        try {
            // The first 30 frames are there, and for the second 30 the file has just 10 left. A
            // reader that took this for the end would return 0 at some point, and the loop would
            // run into the QFAIL.
            while (reader.read(buffer.data(), 30) > 0) {}
            QFAIL("no error");
        } catch (const JobError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("文件不完整")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(in)), qPrintable(e.text()));
        }
    }

    // The output named by another path to the input: refused before anything
    // is opened for writing, and the input keeps every byte.
    void same_file_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same text") << QStringLiteral("x.wav");
        QTest::newRow("dot slash") << QStringLiteral("./x.wav");
        QTest::newRow("through a folder and back") << QStringLiteral("sub/../x.wav");
#ifndef Q_OS_WIN
        QTest::newRow("hard link") << QStringLiteral("link.wav");
        QTest::newRow("symbolic link") << QStringLiteral("symlink.wav");
#endif
    }

    void same_file()
    {
        QFETCH(QString, spelling);
        QTemporaryDir work;
        const QDir dir(work.path());
        // The folder has to exist, since on Unix "sub/../x.wav" cannot be resolved without it.
        QVERIFY(dir.mkdir(QStringLiteral("sub")));
        const QString in = dir.filePath(QStringLiteral("x.wav"));
        QVERIFY(write_file(in, wav_bytes(Header{})));
        const QByteArray before = bytes_of(in);
#ifndef Q_OS_WIN
        QCOMPARE(::link(QFile::encodeName(in).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("link.wav"))).constData()),
                 0);
        QVERIFY(QFile::link(in, dir.filePath(QStringLiteral("symlink.wav"))));
#endif
        // The comparison is tested by itself first, so a failure further down points to the
        // transform and not to the identity check.
        QVERIFY(file_identity::same_file(in, dir.filePath(spelling)));
        for (const Direction direction : {Direction::Forward, Direction::Inverse}) {
            const auto error = transform_error(in, dir.filePath(spelling), direction);
            QVERIFY(error);
            QVERIFY2(error->text().contains(QStringLiteral("就是输入文件")), qPrintable(error->text()));
            QCOMPARE(bytes_of(in), before);
        }
        // other.wav does not exist, which is the usual state of an output path. It must count as a
        // different file and not as an error.
        QVERIFY(!file_identity::same_file(in, dir.filePath(QStringLiteral("other.wav"))));
    }

    // A failed or cancelled write leaves the output path as it was.
    void failed_write_keeps_old_output()
    {
        const QString in = fresh();
        const QString out = fresh();
        QVERIFY(write_file(in, wav_bytes(Header{})));
        QVERIFY(write_file(out, "an older file"));
        CancelToken cancelled;
        cancelled.cancel();
        // The token is already set, so this is the cancelled case; the lines after it are the
        // failing one.
        QVERIFY_THROWS_EXCEPTION(JobError, mirror_transform::transform_file(in, out, Direction::Forward, &cancelled));
        // The header claims 400 bytes of sound, and after the cut 56 are left behind its 44 bytes.
        QVERIFY(QFile::resize(in, 100));  // now shorter than its header says
        QVERIFY(transform_error(in, out));
        // Checked once after both attempts, so neither the cancelled nor the failed one may have
        // touched the old file.
        QCOMPARE(bytes_of(out), QByteArray("an older file"));
    }

    // Devices are not outputs: a rename would replace them with a file.
    void device_output_refused_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("null device") << QStringLiteral("/dev/null");
        QTest::newRow("full device") << QStringLiteral("/dev/full");
    }

    void device_output_refused()
    {
#ifndef Q_OS_LINUX
        QSKIP("Linux devices");
#endif
        QFETCH(QString, device);
        const QString in = fresh();
        QVERIFY(write_file(in, wav_bytes(Header{})));
        const auto error = transform_error(in, device);
        QVERIFY(error);
        QVERIFY2(error->text().contains(device), qPrintable(error->text()));
        // Still a device: had a finished file been renamed over it, the path would now be a
        // regular file.
        QVERIFY(!QFileInfo(device).isFile());
        // cleanup() searches dir_ alone, so leftovers beside the device are looked for here.
        // System is added so that special files are listed too.
        QVERIFY(QDir(QStringLiteral("/dev"))
                    .entryList({PENDING_OUTPUT_PREFIX + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)
                    .isEmpty());
    }

    // A full device: the system's reason in our words, never "No Error.".
    void disk_full()
    {
#ifndef Q_OS_LINUX
        QSKIP("uses /dev/full");
#endif
        try {
            // The writer is used directly, because transform_file refuses a device as output.
            // Writes to /dev/full fail with "no space left".
            wav_io::Writer writer(QStringLiteral("/dev/full"), 2, 44100, 2);
            const std::vector<std::int16_t> samples(2 * 4096, 7);
            writer.write(samples.data(), 4096);
            // Buffering may hold the failure back until the file is closed, so close() stands
            // inside the try as well.
            writer.close();
            QFAIL("no error");
        } catch (const JobError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("磁盘空间不足")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("/dev/full")), qPrintable(e.text()));
        }
    }

    // The rename into place checks what was written.
    void commit_checks()
    {
        const QString final_path = fresh();
        {
            // The attempts share one final path, so each has a block of its own and is cleaned up
            // before the next begins.
            PendingOutput gone(final_path);
#ifdef Q_OS_WIN
            // Nobody deletes a file there that is held open without delete sharing.
            QVERIFY(!QFile::remove(gone.path()));
#else
            QVERIFY(QFile::remove(gone.path()));
            // The temporary file has lost its name, so there is nothing to rename, and commit has
            // to report that and not return as if done.
            QVERIFY_THROWS_EXCEPTION(JobError, gone.commit());
#endif
        }
        {
            PendingOutput empty(final_path);
            // Nothing was written, and an empty file must not take the final name.
            QVERIFY_THROWS_EXCEPTION(JobError, empty.commit(false));
        }
        // Neither of the two refused commits may have created the output.
        QVERIFY(!QFile::exists(final_path));
        PendingOutput good(final_path);
        QVERIFY(QFileInfo(good.path()).fileName().startsWith(PENDING_OUTPUT_PREFIX));
        // The temporary name keeps the extension of the final one, with the prefix at the front by
        // which the tests find leftovers.
        QCOMPARE(QFileInfo(good.path()).suffix(), QStringLiteral("wav"));
        // The content is written through the path by someone other than the PendingOutput object,
        // and commit still has to accept it.
        QVERIFY(write_file(good.path(), "done"));
        good.commit(false);
        QCOMPARE(bytes_of(final_path), QByteArray("done"));
    }
};

// The wav tests need no GUI either; the .moc include below belongs to the Q_OBJECT class of this
// file.
QTEST_GUILESS_MAIN(TestWavFaults)
#include "tst_wav_faults.moc"
