#include "VEK_ScriptLog.h"

#include "VEK_LogFile.h"

#include <cstdio>

bool WriteScriptErrorLog(const char* logFile, const char* parserError, int row, int column)
{
    std::FILE* log = logfile::Open(logFile, logfile::Opening::replace);
    if (!log) return false;
    // The file name in the line is fixed: every reader reads the one project script.
    logfile::Print(log, "Could not load test file 'demotest.xml'. Error='%s'. Exiting.\n", parserError);
    if (row > 0) logfile::Print(log, "Line %d, column %d.\n", row, column);
    return std::fclose(log) == 0;
}
