// Writes the fuzzer's seed corpus: small valid WAV files of the layouts the
// reader accepts (16/32-bit, 1 to 3 channels, RF64, an extra chunk, no frames).

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns each row of the table in main into one file through libsndfile, with samples computed from
// their index so that repeated runs yield the same sound. The first row that fails to open or
// comes out short ends the program with status 1, leaving earlier files in place; a wrong argument
// count gives 2.
bool write_seed(const std::string& path, int format, int channels, int frames, bool extra_chunk)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    // Set before any samples are written, so libsndfile puts the comment's chunk ahead of the
    // audio data.
    if (extra_chunk)
        sf_set_string(f, SF_STR_COMMENT, "seed");
    // Interleaved, one int per channel in each frame: 40 stereo frames need 80. With 0 frames the
    // write returns 0, which equals the request and counts as success.
    std::vector<int> samples(static_cast<std::size_t>(frames * channels));
    // The low 16 bits stay zero, so a 16-bit file keeps the whole value: i = 1 gives 0x9E370000,
    // stored as 0x9E37.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>((i * 2654435761u) & 0xffff0000u);  // spread over the range
    const sf_count_t written = sf_writef_int(f, samples.data(), frames);
    sf_close(f);
    return written == frames;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Seed {
        const char* name;
        int format;
        int channels;
        int frames;
        bool extra_chunk;
    };
    const Seed seeds[] = {
        {"stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 40, false},
        {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 40, false},
        {"three16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 20, false},
        {"stereo32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 20, false},
        {"list_chunk.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 10, true},
        {"empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0, false},
        {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 20, false},
    };
    for (const Seed& s : seeds) {
        if (!write_seed(dir + "/" + s.name, s.format, s.channels, s.frames, s.extra_chunk)) {
            std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", dir.c_str(), s.name);
            return 1;
        }
    }
    return 0;
}
