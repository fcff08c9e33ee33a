#pragma once

#include <cstdint>

#include "broadcast/ffmpeg_owners.h"
#include "broadcast/stream_params.h"

// Opens the source connection to the Icecast server that params.url
// ("icecast://user:password@host:port/mount") names, announcing the station
// texts, with timeoutUs for the connection and for every read and write.
// Answers what avio_open2 answered, or AVERROR(EINVAL) when the URL names no
// mount point.
//
// The request is the one FFmpeg's icecast protocol makes (PUT with Basic
// login, "Expect: 100-continue", Ice-* headers, audio/mpeg), made through its
// http protocol: the icecast protocol opens its HTTP connection without the
// caller's interrupt callback, so no stop could end an attempt that waits for
// a silent server. Here `interrupt` reaches every wait of the attempt but the
// look-up of the server's name, which FFmpeg makes without one.
int OpenSourceConnection(ConnectionPtr& connection, const StreamParams& params, const AVIOInterruptCB& interrupt,
                         int64_t timeoutUs);
