#include "VEK_ScriptLog.h"

#include <cstdio>

bool WriteScriptErrorLog(const char* logFile, const char* parserError, int row, int column)
{
    std::FILE* log = std::fopen(logFile, "w");
    if (!log) return false;
    // The file name in the line is fixed: every reader reads the one project script.
    std::fprintf(log, "Could not load test file 'demotest.xml'. Error='%s'. Exiting.\n",
                 parserError ? parserError : "");
    if (row > 0) std::fprintf(log, "Line %d, column %d.\n", row, column);
    return std::fclose(log) == 0;
}
