// Starting a stream: the host's checks, the validation of the connection
// texts, the URL and station texts for the worker, and what the start
// prepares. Starts that get through run a real worker against a loopback
// port that refuses it, so each ends with "stream create error": at once on
// Linux, after the 3 s network time-out under Wine, where FFmpeg's Windows
// build does not see the connection refused.

#include <array>
#include <cstring>
#include <string>
#include <tuple>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "broadcast/stream_url.h"
#include "stream/stream_control_fixture.h"
#include "support/fake_server.h"

namespace skyflume::test {
namespace {

struct ExpectedMessage {
    bool boxed;
    int32_t kind;
    std::string caption;
    std::string text;

    bool operator==(const ExpectedMessage&) const = default;
};

std::vector<ExpectedMessage> MessagesOf(const RecordingApplication& application) {
    std::vector<ExpectedMessage> messages;
    for (const auto& message : application.Messages()) {
        EXPECT_EQ(message.reserved, 0);
        messages.push_back({message.boxed, message.kind, Narrow(message.caption), Narrow(message.text)});
    }
    return messages;
}

void PrintTo(const ExpectedMessage& message, std::ostream* out) {
    *out << (message.boxed ? "box " : "message ") << message.kind << " \"" << message.caption << "\": \""
         << message.text << "\"";
}

ExpectedMessage ErrorBox(const std::string& text) {
    return {true, 80, "Error", text};
}

class StreamStartTest : public StreamControlTest {
protected:
    // Clicks Stream, which shows the message alone and starts nothing: Idle,
    // controls enabled, no record, no worker.
    void ExpectRefusedWith(const ExpectedMessage& message) {
        settings.Click();
        EXPECT_EQ(MessagesOf(application), std::vector{message});
        ExpectIdleWith("Status: ok");
        EXPECT_EQ(Worker().Parameters(), nullptr);
    }

    FakeServer refusing{FakeServer::Kind::Closed};
};

// The host's checks run in order and only the first failure is shown.
struct HostCheck {
    int32_t started, formatProcessing, processAudio;
    ExpectedMessage message;
};

void PrintTo(const HostCheck& check, std::ostream* out) {
    PrintTo(check.message, out);
}

class HostCheckTest : public StreamStartTest, public testing::WithParamInterface<HostCheck> {};

TEST_P(HostCheckTest, RefusesTheStartWithItsOwnMessageOnly) {
    application.started = GetParam().started;
    application.streamFormatProcessing = GetParam().formatProcessing;
    application.processAudioEnabled = GetParam().processAudio;
    ExpectRefusedWith(GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    StreamStart, HostCheckTest,
    testing::Values(
        HostCheck{0, 0, 0, {false, 0, "Skyflume Plug-In", "Error: Sonaplex not started!"}},
        HostCheck{1, 0, 0, {false, 0, "Skyflume Plug-In", "Error: Please set Stream Format to Processing Format!"}},
        HostCheck{1, 1, 0, {false, 0, "Skyflume Plug - In", "Error: Please turn on Process Audio option!"}}));

class UnusableRateTest : public StreamStartTest, public testing::WithParamInterface<int32_t> {};

TEST_P(UnusableRateTest, ASampleRateNoAudioDeviceHasIsRefusedBeforeAnythingIsMade) {
    application.sampleRate = GetParam();
    ClickStream(refusing.Port());
    settings.ExpectIdleWith("Status: unusable host sample rate.");
    EXPECT_EQ(Worker().Parameters(), nullptr);
    EXPECT_EQ(application.ThreadsStarted(), 0);
}

INSTANTIATE_TEST_SUITE_P(StreamStart, UnusableRateTest, testing::Values(0, -44100, 7999, 768001, 50000000, INT32_MAX));

// Each empty connection text refuses the start with its own message, whether
// the toolkit hands out an empty box as none or as an empty string.
class EmptyTextTest : public StreamStartTest,
                      public testing::WithParamInterface<std::tuple<bool, std::pair<Control, std::string>>> {};

TEST_P(EmptyTextTest, RefusesTheStartWithItsOwnMessage) {
    const auto& [emptyAsNone, field] = GetParam();
    toolkit.SetEmptyTextAsNone(emptyAsNone);
    settings.TypeServer(refusing.Port(), "/stream", "admin", "tovrz");
    settings.Type(field.first, "");
    ExpectRefusedWith(ErrorBox(field.second));
}

const std::pair<Control, std::string> kEmptyTextMessages[] = {
    {kServerHostBox, "Invalid server host name!"}, {kServerPortBox, "Invalid server port!"},
    {kMountPointBox, "Invalid mount point!"},      {kUserNameBox, "Invalid user name!"},
    {kPasswordBox, "Invalid password!"},
};
INSTANTIATE_TEST_SUITE_P(StreamStart, EmptyTextTest,
                         testing::Combine(testing::Bool(), testing::ValuesIn(kEmptyTextMessages)));

TEST_F(StreamStartTest, TheFirstEmptyConnectionTextWins) {
    settings.Type(kServerHostBox, "");
    settings.Type(kServerPortBox, "");
    ExpectRefusedWith(ErrorBox("Invalid server host name!"));
}

TEST(StreamUrlTest, EncodesEveryByteOfTheLoginButTheUnreservedOnesAndNothingElse) {
    EXPECT_EQ(ComposeStreamUrl("source", "p@ss:w/rd%x", "127.0.0.1", "8000", "/live"),
              "icecast://source:p%40ss%3Aw%2Frd%25x@127.0.0.1:8000/live");
    EXPECT_EQ(ComposeStreamUrl("AZaz09-._~", "? #[]+&= \"", "h", "1", "/m"),
              "icecast://AZaz09-._~:%3F%20%23%5B%5D%2B%26%3D%20%22@h:1/m");
    // Every byte of a character that takes several in UTF-8, in upper-case hex.
    EXPECT_EQ(ComposeStreamUrl("j\xC3\xA9r\xC3\xB4me", "\xE2\x82\xAC", "h", "1", "/m"),
              "icecast://j%C3%A9r%C3%B4me:%E2%82%AC@h:1/m");
    // Host, port and mount point stay as typed, whatever they hold.
    EXPECT_EQ(ComposeStreamUrl("u", "p", "a b@c", "80%", "x?y#z"), "icecast://u:p@a b@c:80%x?y#z");
}

// What the default settings put in front of the mount point.
constexpr char kDefaultUrl[] = "icecast://admin:tovrz@localhost:8384";
const std::string kLongestMount = "/" + std::string(511 - std::strlen(kDefaultUrl) - 1, 'm');

// Texts typed into the window, and the URL and the station texts (name,
// description, genre, website) that they give the worker: the defaults'
// unless typed.
struct TypedTexts {
    std::string name;
    std::vector<std::pair<Control, HostText>> typed;
    std::string url;
    std::array<std::string, 4> station{"My Radio Station", "My Radio Station Description", "Music",
                                       "https://example.com/"};
};

void PrintTo(const TypedTexts& texts, std::ostream* out) {
    *out << texts.name;
}

class TypedTextsTest : public StreamControlTest, public testing::WithParamInterface<TypedTexts> {};

TEST_P(TypedTextsTest, GiveTheWorkerItsUrlAndStationTexts) {
    for (const auto& [box, text] : GetParam().typed) {
        toolkit.TypeText(settings.At(box), text);
    }
    const std::optional<StreamParams> params = object->PrepareStreamParams();
    ASSERT_TRUE(params);
    EXPECT_EQ(params->url, GetParam().url);
    EXPECT_EQ((std::array{params->radioName, params->radioDescription, params->radioGenre, params->radioWebsite}),
              GetParam().station);
    EXPECT_TRUE(application.Messages().empty());
}

const TypedTexts kTypedTexts[] = {
    // Blanks and letters pass; the mount point follows the port directly.
    {"TextsGoIntoTheUrlAsTypedAndEmptyStationTextsGoOutAsNone",
     {{kServerHostBox, Text("  ")},
      {kServerPortBox, Text("port")},
      {kMountPointBox, Text("live")},
      {kRadioNameBox, {}},
      {kRadioDescriptionBox, {}},
      {kRadioGenreBox, {}},
      {kRadioWebsiteBox, {}}},
     "icecast://admin:tovrz@  :portlive",
     {"none", "none", "none", "none"}},
    {"StationTextsGoOutInUtf8",
     {{kRadioNameBox, SX_TEXT("Radio K\u00f6ln")},
      {kRadioDescriptionBox, Text("Talk")},
      {kRadioGenreBox, Text("News")},
      {kRadioWebsiteBox, Text("https://radio.example/")}},
     std::string(kDefaultUrl) + "/stream",
     {"Radio K\xC3\xB6ln", "Talk", "News", "https://radio.example/"}},
    {"CredentialsAreEncodedSoThatTheyCannotMoveTheServer",
     {{kUserNameBox, Text("me@home")}, {kPasswordBox, Text("p@127.0.0.1:9999/x")}},
     "icecast://me%40home:p%40127.0.0.1%3A9999%2Fx@localhost:8384/stream"},
    {"AUrlOfAtMost511BytesIsAccepted", {{kMountPointBox, Text(kLongestMount)}}, kDefaultUrl + kLongestMount},
};
INSTANTIATE_TEST_SUITE_P(StreamStart, TypedTextsTest, testing::ValuesIn(kTypedTexts),
                         [](const testing::TestParamInfo<TypedTexts>& info) { return info.param.name; });

TEST_F(StreamStartTest, ALongerUrlRefusesTheStartWithOneMessage) {
    // One byte too many, reached only through the encoding of the password.
    settings.Type(kMountPointBox, kLongestMount.substr(0, kLongestMount.size() - 1));
    settings.Type(kPasswordBox, "tovr/");
    ExpectRefusedWith(ErrorBox("Server address and login too long!"));
}

// The sample rate and bit rate items picked, and the rates they give the worker.
struct PickedRates {
    int32_t sampleRateItem, bitRateItem;
    int32_t outputRate, kbps;
};
class StartRatesTest : public StreamStartTest, public testing::WithParamInterface<PickedRates> {};

TEST_P(StartRatesTest, AStartPreparesTheWorkerAndShowsConnecting) {
    const PickedRates& rates = GetParam();
    application.sampleRate = 48000;
    toolkit.PickItem(settings.At(kSampleRateCombo), rates.sampleRateItem);
    toolkit.PickItem(settings.At(kBitRateCombo), rates.bitRateItem);
    ClickStream(refusing.Port());
    const StreamParams& params = *Worker().Parameters();
    EXPECT_EQ(params.codecId, AV_CODEC_ID_MP3);
    EXPECT_EQ(params.inputSampleRate, 48000);
    EXPECT_EQ(params.outputSampleRate, rates.outputRate);
    EXPECT_EQ(params.bitRateKbps, rates.kbps);
    settings.ExpectConnecting();

    ExpectEndedWith("Status: stream create error.");
    EXPECT_TRUE(application.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(StreamStart, StartRatesTest,
                         testing::Values(PickedRates{0, 4, 44100, 128}, PickedRates{1, 0, 48000, 64},
                                         PickedRates{1, 9, 48000, 320}));

TEST_F(StreamStartTest, TheRecordOfTheLastStreamStaysUntilTheNextStartWhichFreesItBeforeValidating) {
    ClickStream(refusing.Port());
    ExpectEndedWith("Status: stream create error.");
    ASSERT_NE(Worker().Parameters(), nullptr);

    settings.Type(kServerHostBox, "");
    settings.Click();
    EXPECT_EQ(MessagesOf(application), std::vector{ErrorBox("Invalid server host name!")});
    EXPECT_EQ(Worker().Parameters(), nullptr);
}

TEST_F(StreamStartTest, AClickWithoutTheStreamButtonStartsNothing) {
    toolkit.RequestClose(settings.Window());
    ASSERT_EQ(toolkit.OpenWindow(), nullptr);
    // No window: no stream button either, and none must not match it.
    object->OnButtonClicked(nullptr);
    EXPECT_TRUE(application.Messages().empty());
    EXPECT_FALSE(Worker().Exists());
    EXPECT_EQ(Worker().Parameters(), nullptr);
}

}  // namespace
}  // namespace skyflume::test
