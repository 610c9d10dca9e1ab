// demo: plays the show described by demotest.xml.
#include "VEK_Player.h"
#include "VEK_Version.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // A version request is answered before any other argument is parsed.
    if (vekversion::Asked(argc, argv, "demo")) return 0;
    PlayerOptions options;
    std::string error;
    // A bad argument exits with code 2 after printing the reason and the usage on standard error.
    if (!ParsePlayerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "demo: %s\n\n%s", error.c_str(), PlayerUsage());
        return 2;
    }
    if (options.help) {
        vekversion::PrintLine(stdout, "demo");
        std::fputs(PlayerUsage(), stdout);
        return 0;
    }
    // A check run plays nothing and returns the check's own code.
    if (options.check) return RunShowCheck(options);
    PlayerReport report;
    const int code = RunPlayer(options, &report);
    if (code != 0) return code;   // refused at start: its message is already out
    // One restart and several restarts get differently worded lines; none prints nothing.
    if (report.restarts == 1) std::fprintf(stderr, "demo: the show started over once\n");
    if (report.restarts > 1) std::fprintf(stderr, "demo: the show started over %d times\n", report.restarts);
    if (options.memory)
        std::fprintf(stderr, "demo: memory after the last frame: %ld kB allocated, %ld kB resident\n",
                     report.memoryAtEnd.allocatedKilobytes, report.memoryAtEnd.residentKilobytes);
    // The summary is printed after every run that started; the first ending cause that is set is
    // named, in the order Escape, closed window, music, frame limit, and none adds nothing.
    std::fprintf(stderr,
                 "demo: %llu frames presented, %llu update ticks in %.1f s, show at %.1f s, %d events fired "
                 "(at most %.0f ms late)%s\n",
                 static_cast<unsigned long long>(report.presentedFrames),
                 static_cast<unsigned long long>(report.updateTicks), report.milliseconds / 1000.0,
                 report.showSeconds, report.eventsFired, report.latestEventMs,
                 report.endedByEscape ? ", ended by Escape"
                 : report.endedByQuit ? ", window closed"
                 : report.endedByMusic ? ", music ended"
                 : report.endedByFrameLimit ? ", frame limit reached" : "");
    return code;
}
