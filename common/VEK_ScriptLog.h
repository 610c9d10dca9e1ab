// The log that a reader of the project script writes when the document cannot be parsed.
#pragma once

// Replaces logFile (opened as logfile::Open does) with the line
// "Could not load test file 'demotest.xml'. Error='<parserError>'. Exiting.\n",
// followed by "Line R, column C.\n" when the parser tells where it stopped (row > 0).
// Returns false when the log file could not be written.
bool WriteScriptErrorLog(const char* logFile, const char* parserError, int row = 0, int column = 0);
