#include "sync/VEK_SyncClient.h"

#include "sync/VEK_SyncMessages.h"

#include "VEK_Format.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

SyncClient::SyncClient(SyncTarget& target, std::vector<std::string> tracks, SyncSettings settings)
    : target_(target), tracks_(std::move(tracks)), settings_(std::move(settings)), reader_(tracks_.size())
{
}

uint64_t SyncClient::Now() const
{
    if (settings_.clockMs) return settings_.clockMs();
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void SyncClient::Say(const std::string& text) const
{
    if (settings_.message)
        settings_.message(text);
    else
        std::fprintf(stderr, "demo: %s\n", text.c_str());
}

double SyncClient::RetrySeconds() const { return settings_.retryMs / 1000.0; }

bool SyncClient::Start(const SyncAddress& address)
{
    if (state_ != State::off) Close();
    address_ = address;
    std::string error;
    if (!ResolveSyncEndpoints(address.host, address.port, endpoints_, error)) {
        Say(FormatText(syncmsg::kNoHost, address.Text().c_str(), error.c_str()));
        state_ = State::off;
        return false;
    }
    state_ = State::waiting;
    nextAttempt_ = Now();
    absenceTold_ = false;
    return true;
}

void SyncClient::Frame(int row, bool playing)
{
    if (state_ == State::off) return;
    if (state_ == State::waiting) {
        if (Now() < nextAttempt_) return;
        endpointIndex_ = 0;
        Attempt("");
    }
    if (state_ == State::connecting) CheckConnection();
    if (state_ != State::greeting && state_ != State::connected) return;
    if (!Flush()) return;
    ReadEditor();
    if (state_ == State::greeting && Now() - stateSince_ >= settings_.greetingTimeoutMs) {
        Refuse(FormatText(syncmsg::kNoGreeting, unsigned(settings_.greetingTimeoutMs)));
        return;
    }
    if (state_ != State::connected) return;
    ReportRow(row, playing);
    Flush();
}

// Connects to the endpoints from endpointIndex_ on until one connects or is under way;
// when none is left the round has failed for the last reason seen.
void SyncClient::Attempt(std::string reason)
{
    for (; endpointIndex_ < endpoints_.size(); ++endpointIndex_) {
        switch (socket_.Connect(endpoints_[endpointIndex_], reason)) {
        case SyncSocket::Progress::done: BeginGreeting(); return;
        case SyncSocket::Progress::pending:
            state_ = State::connecting;
            stateSince_ = Now();
            return;
        case SyncSocket::Progress::failed: break;
        }
    }
    RoundFailed(reason);
}

void SyncClient::CheckConnection()
{
    std::string reason;
    switch (socket_.CheckConnected(reason)) {
    case SyncSocket::Progress::done: BeginGreeting(); return;
    case SyncSocket::Progress::pending:
        if (Now() - stateSince_ < settings_.connectTimeoutMs) return;
        socket_.Close();
        reason = "no answer within " + std::to_string(settings_.connectTimeoutMs) + " ms";
        break;
    case SyncSocket::Progress::failed: break;
    }
    ++endpointIndex_;
    Attempt(reason);
}

void SyncClient::BeginGreeting()
{
    state_ = State::greeting;
    stateSince_ = Now();
    reader_ = SyncReader(tracks_.size());
    outgoing_.assign(syncwire::kPlayerGreeting, syncwire::kPlayerGreeting + syncwire::kPlayerGreetingSize);
    outgoingSent_ = 0;
    reportedRow_ = kNoRow;
}

// The editor answered the greeting: every track is asked for, and what the player holds of
// it gives way to what the editor sends.
void SyncClient::Greeted()
{
    state_ = State::connected;
    Say(FormatText(syncmsg::kConnected, address_.Text().c_str(), tracks_.size()));
    for (std::size_t track = 0; track < tracks_.size(); ++track) {
        target_.ClearTrack(int(track));
        const std::string& name = tracks_[track];
        uint8_t head[5] = {syncwire::kGetTrack};
        syncwire::WriteBig32(uint32_t(name.size()), head + 1);
        outgoing_.insert(outgoing_.end(), head, head + sizeof head);
        outgoing_.insert(outgoing_.end(), name.begin(), name.end());
    }
}

// Sends what the socket takes now; false when the connection broke (and is closed).
bool SyncClient::Flush()
{
    while (outgoingSent_ < outgoing_.size()) {
        std::string reason;
        const long sent = socket_.Send(outgoing_.data() + outgoingSent_, outgoing_.size() - outgoingSent_, reason);
        if (sent < 0) {
            Lose(reason);
            return false;
        }
        if (sent == 0) return true;
        outgoingSent_ += std::size_t(sent);
    }
    outgoing_.clear();
    outgoingSent_ = 0;
    return true;
}

// Reads and applies what has arrived, through a fixed buffer, up to the bytes allowed in
// one frame; more waiting after that is a flood.
void SyncClient::ReadEditor()
{
    uint8_t chunk[4096];
    std::size_t taken = 0;
    while (taken < settings_.maxBytesPerFrame) {
        std::size_t count = 0;
        std::string reason;
        const std::size_t room = std::min(sizeof chunk, settings_.maxBytesPerFrame - taken);
        switch (socket_.Receive(chunk, room, count, reason)) {
        case SyncSocket::Received::data: break;
        case SyncSocket::Received::nothingWaiting: return;
        case SyncSocket::Received::closed:
            Lose(reader_.InMiddleOfCommand() ? syncmsg::kClosedMidCommand : syncmsg::kClosed);
            return;
        case SyncSocket::Received::failed: Lose(reason); return;
        }
        taken += count;
        if (!FeedReader(chunk, count)) return;
    }
    if (socket_.HasMoreWaiting()) Refuse(FormatText(syncmsg::kFlood, settings_.maxBytesPerFrame));
}

// The greeting is read apart from what follows it, so that the tracks are asked for (and
// the reader knows them) before any command is applied.
bool SyncClient::FeedReader(const uint8_t* bytes, std::size_t size)
{
    const SyncReader::Sink apply = [this](const SyncCommand& command) { Apply(command); };
    std::string fault;
    std::size_t used = 0;
    if (!reader_.Greeted()) {
        used = std::min(size, reader_.GreetingBytesMissing());
        if (!reader_.Feed(bytes, used, apply, fault)) {
            Refuse(fault);
            return false;
        }
        if (reader_.Greeted()) Greeted();
    }
    if (used < size && !reader_.Feed(bytes + used, size - used, apply, fault)) {
        Refuse(fault);
        return false;
    }
    return true;
}

void SyncClient::Apply(const SyncCommand& command)
{
    switch (command.kind) {
    case syncwire::kSetKey: target_.SetKey(command.track, command.row, command.value, command.interpolation); break;
    case syncwire::kDeleteKey: target_.DeleteKey(command.track, command.row); break;
    case syncwire::kSetRow:
        target_.SeekRow(command.row);
        reportedRow_ = command.row;   // the editor knows where it sent the show
        break;
    case syncwire::kPause:
        target_.SetPaused(command.paused);
        pausedByEditor_ = command.paused;
        break;
    case syncwire::kSaveTracks: target_.SaveTracks(); break;
    case syncwire::kGetTrack: break;   // the reader refuses it
    }
}

// While the show plays, the editor hears each new row once. A report waits while earlier
// bytes are still unsent, so that an editor that does not read costs no memory.
void SyncClient::ReportRow(int row, bool playing)
{
    if (!playing || row < 0 || row == reportedRow_ || !outgoing_.empty()) return;
    uint8_t report[syncwire::kSetRowSize] = {syncwire::kSetRow};
    syncwire::WriteBig32(uint32_t(row), report + 1);
    outgoing_.assign(report, report + sizeof report);
    outgoingSent_ = 0;
    reportedRow_ = row;
}

void SyncClient::RoundFailed(const std::string& reason)
{
    socket_.Close();
    state_ = State::waiting;
    nextAttempt_ = Now() + settings_.retryMs;
    if (absenceTold_) return;
    absenceTold_ = true;
    Say(FormatText(syncmsg::kNoEditor, address_.Text().c_str(), reason.c_str(), RetrySeconds()));
}

void SyncClient::Lose(const std::string& reason)
{
    Close();
    Say(FormatText(syncmsg::kWentAway, address_.Text().c_str(), reason.c_str(), RetrySeconds()));
}

void SyncClient::Refuse(const std::string& fault)
{
    Close();
    Say(FormatText(syncmsg::kRefused, address_.Text().c_str(), fault.c_str(), RetrySeconds()));
}

// Ends the connection: the show plays on (an editor's pause ends with it) and the next
// attempt waits for the retry interval. Later failed rounds stay quiet: one message told.
void SyncClient::Close()
{
    socket_.Close();
    outgoing_.clear();
    outgoingSent_ = 0;
    if (pausedByEditor_) target_.SetPaused(false);
    pausedByEditor_ = false;
    state_ = State::waiting;
    nextAttempt_ = Now() + settings_.retryMs;
    absenceTold_ = true;
}
