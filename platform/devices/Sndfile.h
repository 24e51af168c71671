#pragma once
// libsndfile, loaded on first use: the program does not link it, so neither it nor the codecs
// behind it (FLAC, Vorbis, Opus, MP3) are in the process until a sound is decoded or written.
// Its types come from <sndfile.h>; its functions are called through the table below.
#include <sndfile.h>

namespace Sndfile {

struct Api {
    SNDFILE* (*openFd)(int fd, int mode, SF_INFO* info, int closeDesc);
    SNDFILE* (*openVirtual)(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* userData);
    int (*close)(SNDFILE* file);
    sf_count_t (*readfFloat)(SNDFILE* file, float* ptr, sf_count_t frames);
    sf_count_t (*writefShort)(SNDFILE* file, const short* ptr, sf_count_t frames);
    int (*command)(SNDFILE* file, int command, void* data, int datasize);
    const char* (*strerror)(SNDFILE* file);
    int (*error)(SNDFILE* file);
    const char* (*errorNumber)(int errnum);
};

// The library, loaded at the first call (any thread); nullptr with one log line when it cannot
// be loaded, and then sounds fail as unreadable files do.
const Api* api();
// Whether api() has loaded it (tests).
bool loaded();

}  // namespace Sndfile
