#pragma once
// FFmpeg's functions that this folder calls, from libraries loaded the first time one is needed
// (a file opened, a converter made) rather than when a program starts: Debian's FFmpeg needs
// some 130 more libraries (codecs, image, network and X11 client libraries), whose loading and
// relocation would otherwise cost every program linking the platform library about a tenth of a
// CPU-second at its start, also the many that never read an audio file.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace avfoundation::ffmpeg {

// Every function of FFmpeg's this folder calls, by its own name.
#define QUENDRA_FFMPEG_FUNCTIONS(X)                                                              \
    X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit)          \
    X(av_dict_free) X(av_dict_set) X(av_find_best_stream) X(av_frame_alloc) X(av_frame_free)    \
    X(av_frame_unref) X(av_get_exact_bits_per_sample) X(av_log_set_level) X(av_opt_set)         \
    X(av_opt_set_double) X(av_opt_set_int) X(av_packet_alloc) X(av_packet_free)                 \
    X(av_packet_unref) X(av_read_frame) X(av_rescale_q) X(av_strerror) X(avcodec_alloc_context3) \
    X(avcodec_find_decoder) X(avcodec_free_context) X(avcodec_open2)                             \
    X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_send_packet)            \
    X(avformat_close_input) X(avformat_find_stream_info) X(avformat_open_input)                 \
    X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)        \
    X(swr_set_matrix)

struct Library {
#define QUENDRA_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    QUENDRA_FFMPEG_FUNCTIONS(QUENDRA_FFMPEG_POINTER)
#undef QUENDRA_FFMPEG_POINTER
};

// FFmpeg's functions, its libraries loaded on the first call (once, from any thread). Throws a
// foundation::Error (kCocoaErrorDomain, fileReadUnknown) naming the library when one of them
// cannot be loaded or lacks a function; every later call throws the same.
const Library& library();
// For cleanup (destructors): the functions when FFmpeg loaded, else nullptr (then nothing of
// FFmpeg's can have been made); never throws.
const Library* loadedLibrary() noexcept;

}  // namespace avfoundation::ffmpeg
