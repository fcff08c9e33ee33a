#include <gtest/gtest.h>

#include <sys/wait.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/icecast_server.h"
#include "support/listener.h"
#include "support/signal_analysis.h"

using namespace std::chrono_literals;
using namespace skyflume::test;

namespace {

// Streams a 1 kHz sine as 128 kbit/s stereo MP3 to the server as a source,
// in real time, the way a broadcasting client would.
bool StartFfmpegSource(ChildProcess& process, const IcecastServer& server, double seconds,
                       const std::string& sourceUrl) {
    std::vector<std::string> argv;
    std::istringstream fixed(
        "/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i sine=frequency=1000:sample_rate=44100 "
        "-ac 2 -c:a libmp3lame -b:a 128k -content_type audio/mpeg -f mp3");
    for (std::string word; fixed >> word;) argv.push_back(word);
    argv.insert(argv.end(), {"-t", std::to_string(seconds), "-ice_name", "Support Check", "-ice_genre", "Test Tones"});
    argv.push_back(sourceUrl);
    return process.Spawn(argv, server.Folder() + "/ffmpeg.log");
}

}  // namespace

TEST(SignalAnalysis, FindsTheFrequencyOfAClearTone) {
    for (const double frequency : {1000.0, 440.0}) {
        const auto left = Channel(Tone(frequency, 48000, 1.0, 0.5), 2, 0);
        ASSERT_EQ(left.size(), 48000u);
        EXPECT_NEAR(DominantFrequency(left, 48000), frequency, 0.5) << frequency;
    }
}

TEST(SignalAnalysis, PicksTheStrongestOfSeveralTones) {
    auto mix = Channel(Tone(440.0, 44100, 1.5, 0.5), 2, 0);
    const auto harmonic = Channel(Tone(1320.0, 44100, 1.5, 0.2), 2, 0);
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += harmonic[i];
    EXPECT_NEAR(DominantFrequency(mix, 44100), 440.0, 0.5);
    EXPECT_EQ(DominantFrequency({}, 44100), 0.0);
}

TEST(SignalAnalysis, LevelsAndStereoLayoutOfTheTone) {
    const auto stereo = Tone(1000.0, 48000, 0.5, 0.5);
    ASSERT_EQ(stereo.size(), 2u * 24000u);
    EXPECT_EQ(Channel(stereo, 2, 0), Channel(stereo, 2, 1));
    EXPECT_NEAR(Rms(stereo), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(PeakAbs(stereo), 0.5, 1e-3);
    EXPECT_EQ(Rms(std::vector<float>(100, 0.0f)), 0.0);
    EXPECT_NEAR(Rms({-0.25f, 0.25f}), 0.25, 1e-9);
    EXPECT_NEAR(PeakAbs({0.1f, -0.7f, 0.3f}), 0.7, 1e-6);
}

TEST(IcecastFixture, ListenerHearsAnMp3SourceAndEndsWhenTheServerDies) {
    IcecastServer server;
    ASSERT_TRUE(server.Start()) << server.LastError();
    ASSERT_NE(server.Port(), 0);
    EXPECT_NE(server.StatusJson().find("\"icestats\""), std::string::npos);
    EXPECT_FALSE(server.MountStatus().has_value());

    ChildProcess source;
    ASSERT_TRUE(StartFfmpegSource(source, server, 6.0, server.SourceUrl()));
    ASSERT_TRUE(server.SourceConnected(5s)) << server.ErrorLog();
    const auto mount = server.MountStatus();
    ASSERT_TRUE(mount.has_value());
    EXPECT_EQ(mount->at("server_name"), "Support Check");
    EXPECT_EQ(mount->at("genre"), "Test Tones");
    EXPECT_EQ(mount->at("server_type"), "audio/mpeg");

    Listener listener;
    listener.Start(server.MountUrl());
    ASSERT_TRUE(listener.WaitForSeconds(1.5, 10s)) << listener.Snapshot().error;
    const ListenResult heard = listener.Snapshot();
    EXPECT_TRUE(heard.connected);
    EXPECT_EQ(heard.formatName, "mp3");
    EXPECT_EQ(heard.sampleRate, 44100);
    EXPECT_EQ(heard.channels, 2);
    EXPECT_EQ(heard.bitRate, 128000);
    EXPECT_EQ(heard.decodeErrors, 0);
    EXPECT_EQ(heard.icyHeaders.count("icy-name") ? heard.icyHeaders.at("icy-name") : "", "Support Check");
    EXPECT_NEAR(DominantFrequency(heard.left, heard.sampleRate), 1000.0, 2.0);
    EXPECT_GT(Rms(heard.left), 0.05);

    server.Kill();
    EXPECT_FALSE(server.Running());
    ASSERT_TRUE(listener.WaitForEnd(10s));
    const ListenResult after = listener.StopAndJoin();
    EXPECT_TRUE(after.ended);
    EXPECT_TRUE(after.error.empty()) << after.error;
    EXPECT_GE(after.framesDecoded, heard.framesDecoded);

    const uint16_t port = server.Port();
    ASSERT_TRUE(server.Start()) << server.LastError();
    EXPECT_EQ(server.Port(), port);
    EXPECT_FALSE(server.MountStatus().has_value());

    // The source loses its server too and gives up on its own.
    const auto status = source.WaitFor(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(IcecastFixture, MountOnlyAcceptsItsOwnSourceCredentials) {
    IcecastOptions options;
    options.mount = "/other.mp3";
    options.sourceUser = "dj";
    options.sourcePassword = "s3cret&<pw>";
    IcecastServer server(options);
    ASSERT_TRUE(server.Start()) << server.LastError();
    EXPECT_EQ(server.MountUrl(), "http://127.0.0.1:" + std::to_string(server.Port()) + "/other.mp3");

    ChildProcess wrong;
    ASSERT_TRUE(StartFfmpegSource(wrong, server, 1.0,
                                  "icecast://dj:nope@127.0.0.1:" + std::to_string(server.Port()) + "/other.mp3"));
    const auto status = wrong.WaitFor(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(server.MountStatus().has_value());

    ChildProcess right;
    ASSERT_TRUE(StartFfmpegSource(right, server, 3.0, server.SourceUrl()));
    EXPECT_TRUE(server.SourceConnected(5s)) << server.ErrorLog();
    right.Terminate();
    EXPECT_TRUE(server.SourceGone(5s));
}

TEST(IcecastFixture, RunsOnARequestedPort) {
    uint16_t port = 0;
    {
        IcecastServer first;
        ASSERT_TRUE(first.Start()) << first.LastError();
        port = first.Port();
    }
    IcecastServer server(IcecastOptions{.fixedPort = port});
    ASSERT_TRUE(server.Start()) << server.LastError();
    EXPECT_EQ(server.Port(), port);
    EXPECT_EQ(server.MountUrl(), "http://127.0.0.1:" + std::to_string(port) + "/stream");
    EXPECT_EQ(server.SourceUrl(), "icecast://admin:tovrz@127.0.0.1:" + std::to_string(port) + "/stream");
    EXPECT_FALSE(server.StatusJson().empty()) << server.ErrorLog();
}

TEST(IcecastFixture, ListenerReportsAMountWithoutSource) {
    IcecastServer server;
    ASSERT_TRUE(server.Start()) << server.LastError();
    Listener listener;
    const ListenResult result = listener.ListenFor(server.MountUrl(), 5.0);
    EXPECT_TRUE(result.ended);
    EXPECT_FALSE(result.connected);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.framesDecoded, 0);
}
