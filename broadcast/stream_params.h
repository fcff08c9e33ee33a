#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where one stream run connects, what it announces and how it encodes. The
// stream control builds it for a start; the run keeps it until the next
// start or the unload, and its worker only reads it. Texts are UTF-8.
struct StreamParams {
    // "icecast://user:password@host:port/mount", credentials included, shorter
    // than kStreamUrlCapacity bytes.
    std::string url;
    // Station texts; an empty one is not announced.
    std::string radioName;
    std::string radioDescription;
    std::string radioGenre;
    std::string radioWebsite;
    int32_t codecId = 0;
    int32_t inputSampleRate = 0;
    int32_t outputSampleRate = 0;
    int32_t bitRateKbps = 0;
    // Time stamp of the first encoded sample. The counter is 64-bit so that a
    // station can stay on air for longer than 2^31 samples (about 12 hours).
    int64_t firstSampleTime = 0;
};

// Room for a URL: at most 511 bytes of text and a terminator.
constexpr std::size_t kStreamUrlCapacity = 512;
