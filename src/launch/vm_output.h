// What a VM run in-process prints through its vfprintf hook: each line traced as it ends, and kept,
// so that a VM that could not start can be told about in its own words.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace VmOutput {

// The VM's vfprintf hook (the "vfprintf" option, the 1.1 record's field): formats as vfprintf does
// and takes the text in. Returns the number of bytes formatted.
jint JNICALL printHook(FILE* stream, const char* format, va_list args);

// Takes printed text in: each completed line is traced as "VM: <line>" and kept. A carriage return
// before a line end is dropped.
void take(const std::string& text);

// Every line kept since the last forget(), each ended by a line feed, then the part of a line not yet
// ended (which is traced now, once).
std::string text();

void forget();

}  // namespace VmOutput
