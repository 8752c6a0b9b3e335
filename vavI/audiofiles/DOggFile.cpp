/*
 * Turns blocks of float samples into Ogg Vorbis pages while they arrive. The first Write sends the
 * header packets; after that each block goes through the analysis buffer, comes out as Vorbis
 * packets, is gathered into pages and lands in the stream. One Encoder holds the library state
 * that these steps share. An empty block ends the audio, and Finish sends one if the caller has
 * not.
 */
#include "audiofiles/DOggFile.h"

#include "foundation/DException.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <random>
#include <utility>

namespace marrowfen {

// The library keeps pointers from analysis to info and from block to analysis, so an Encoder must
// stay at its address.
struct DOggFile::Encoder {
    Encoder(int channels, long sampleRate, float quality)
    {
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, channels, sampleRate, quality) != 0) {
            // The destructor does not run when a constructor throws, so info is cleared here.
            vorbis_info_clear(&info);
            throw DException("The Ogg Vorbis encoder could not be started.");
        }
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&analysis, &info);
        vorbis_block_init(&analysis, &block);
        ogg_stream_init(&packets, static_cast<int>(std::random_device()()));
    }

    ~Encoder()
    {
        // Each part goes before the one it refers to. The page owns nothing: it points into
        // packets.
        ogg_stream_clear(&packets);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&analysis);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }

    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state analysis;
    vorbis_block block;
    ogg_stream_state packets;
    ogg_page page;
};

DOggFile::DOggFile(DStream* stream, float sampleRate, int channels, float quality)
    : DAudioFileWriter(stream, sampleRate, channels),
      mEncoder(std::make_unique<Encoder>(channels, static_cast<long>(sampleRate), quality))
{
    // The encoder exists by now, so settings it refuses throw before the stream is emptied.
    StartOver();
}

DOggFile::~DOggFile()
{
    // This has to happen here: in the base destructor the override of Finish and mEncoder are
    // already gone.
    CloseQuietly();
}

void DOggFile::AddComment(const std::string& tag, const std::string& value)
{
    vorbis_comment_add_tag(&mEncoder->comment, tag.c_str(), value.c_str());
}

uint32_t DOggFile::Write(const float* left, const float* right, uint32_t frames)
{
    if (mEnded)
        return 0;
    WriteHeadersOnce();

    const int count = static_cast<int>(frames);
    mEnded = count == 0;
    if (!mEnded) {
        float** channels = vorbis_analysis_buffer(&mEncoder->analysis, count);
        std::copy_n(left, count, channels[0]);
        if (mChannels == 2)
            std::copy_n(right, count, channels[1]);
    }
    // A count of 0 marks the end of the audio, and the loop below then drains what the encoder
    // held back.
    vorbis_analysis_wrote(&mEncoder->analysis, count);
    WriteFinishedPages();
    mPosition += frames;
    return frames;
}

void DOggFile::Finish()
{
    Write(nullptr, nullptr, 0);
}

void DOggFile::WriteHeadersOnce()
{
    if (std::exchange(mHeadersWritten, true))
        return;
    ogg_packet headers[3];
    vorbis_analysis_headerout(&mEncoder->analysis, &mEncoder->comment, &headers[0], &headers[1], &headers[2]);
    for (ogg_packet& header : headers)
        ogg_stream_packetin(&mEncoder->packets, &header);
    // The audio has to start on a page of its own.
    while (ogg_stream_flush(&mEncoder->packets, &mEncoder->page))
        WriteCurrentPage();
}

void DOggFile::WriteFinishedPages()
{
    Encoder& encoder = *mEncoder;
    while (vorbis_analysis_blockout(&encoder.analysis, &encoder.block) == 1) {
        vorbis_analysis(&encoder.block, nullptr);
        vorbis_bitrate_addblock(&encoder.block);
        for (ogg_packet packet; vorbis_bitrate_flushpacket(&encoder.analysis, &packet);)
            ogg_stream_packetin(&encoder.packets, &packet);
        // A page normally comes out only when it is full, so a short Write may store nothing yet.
        while (ogg_stream_pageout(&encoder.packets, &encoder.page))
            WriteCurrentPage();
    }
}

void DOggFile::WriteCurrentPage()
{
    WriteAll(mEncoder->page.header, mEncoder->page.header_len);
    WriteAll(mEncoder->page.body, mEncoder->page.body_len);
}

} // namespace marrowfen
