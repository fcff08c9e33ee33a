#pragma once

#include <cstddef>
#include <memory>

class SXApplication;

// Where one stream run connects and what it announces. The stream control
// builds it before starting the worker and frees it later; the worker only
// reads it. Texts are UTF-8.
struct StreamParams {
    // The host that made the station texts, which go back through its FreeUtf8.
    // Not counted.
    SXApplication* host = nullptr;
    // "icecast://user:password@host:port/mount", credentials included, in a
    // heap buffer of kStreamUrlCapacity bytes (new[]) owned by the record.
    char* url = nullptr;
    // Station texts from the host's WideToUtf8; each may be absent, and an
    // absent one is not announced.
    char* radioName = nullptr;
    char* radioDescription = nullptr;
    char* radioGenre = nullptr;
    char* radioWebsite = nullptr;
};

// Bytes of the url buffer: at most 511 bytes of text and the terminator.
constexpr std::size_t kStreamUrlCapacity = 512;

// Frees the url buffer, gives each station text back to the record's host and
// deletes the record (made with new).
void FreeStreamParams(StreamParams* record);

struct StreamParamsDeleter {
    void operator()(StreamParams* record) const { FreeStreamParams(record); }
};
using StreamParamsPtr = std::unique_ptr<StreamParams, StreamParamsDeleter>;
