// The checks every value of a command line or a location file passes, with
// the words that say what each accepts.
#pragma once

#include <string>

enum ValueKind { ValueDecimal, ValuePositiveDecimal, ValueLimit, ValueSize, ValueMode, ValueEngine, ValueThreads, ValueRotation };

// Null where `text` is a valid value of `kind`; else what the kind accepts,
// for an error line.
const char* valueFault(ValueKind kind, const std::string& text);

// A whole number of digits within [low, high], with an optional minus sign.
bool readWhole(const std::string& text, long low, long high, long* value);
bool readSize(const std::string& text, int* width, int* height);
bool readMode(const std::string& text, int* mode);
bool readEngine(const std::string& text, int* engine);
