// Ogg Vorbis encoding through libvorbisenc.
#include "tools/common/ogg_writer.h"

#include <vorbis/vorbisenc.h>

// Feeds the samples to libvorbis in chunks, turns the resulting blocks into packets and gathers
// these in Ogg pages appended to the output. Three header packets go first, and the loop runs
// until the stream's last page is out.
std::vector<uint8_t> encodeOggVorbis(const float* interleaved, int frames, int channels, int rate,
                                     float quality, int serial) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // On refusal only vi has been set up, so it alone is cleared.
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_page og;
  auto putPage = [&]() {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, comments, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &code);
  while (ogg_stream_flush(&os, &og)) putPage();
  constexpr int CHUNK = 4096;
  int done = 0;
  bool ended = false;
  while (!ended) {
    // 10000 frames go in as 4096, 4096 and 1808, then a count of 0 ends the input.
    int count = frames - done < CHUNK ? frames - done : CHUNK;
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, count);
      for (int i = 0; i < count; i++)
        for (int c = 0; c < channels; c++) buffer[c][i] = interleaved[size_t(done + i) * size_t(channels) + size_t(c)];
      vorbis_analysis_wrote(&vd, count);
      done += count;
    } else {
      // Writing zero samples tells the encoder that the input is over, so it can mark the final
      // packet.
      vorbis_analysis_wrote(&vd, 0);
    }
    // A chunk may yield no block or several, hence the loop.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          putPage();
          if (ogg_page_eos(&og)) ended = true;
        }
      }
    }
    if (count <= 0 && !ended) {
      // The last packets may sit in a page that only a flush hands out.
      while (ogg_stream_flush(&os, &og)) putPage();
      ended = true;
    }
  }
  // Cleared in reverse order of setup, since the block and the analysis state refer to what was
  // set up before them.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}
