// What a VM run in-process prints through its vfprintf hook: while the VM is created, each line traced
// as it ends and kept, so that a VM that could not start can be told about in its own words; after
// the creation, passed on to the launcher's standard error as the java tool's VM prints there.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

namespace VmOutput {

// The most that is kept: whole lines, the first ones printed.
constexpr std::size_t keptAtMost = 64 * 1024;

// The VM's vfprintf hook (the "vfprintf" option, the 1.1 record's field): formats as vfprintf does
// and takes the text in. Returns the number of bytes formatted. Safe from several threads at once.
jint JNICALL printHook(FILE* stream, const char* format, va_list args);

// Takes printed text in. Until creationEnded: each completed line is traced as "VM: <line>" and kept
// while the lines kept stay within keptAtMost (a line that does not fit ends the keeping); a carriage
// return before a line end is dropped. After it: the text goes to the standard error, when the
// process has one, else nowhere.
void take(const std::string& text);

// The VM's creation has ended. When it succeeded (`created`), what was kept goes to the standard
// error and is forgotten; otherwise it stays for text(). Either way, later text is passed on.
void creationEnded(bool created);

// Every line kept since the last forget(), each ended by a line feed, then the part of a line not yet
// ended (which is traced now, once).
std::string text();

// Forgets what was kept; text is kept again until the next creationEnded.
void forget();

}  // namespace VmOutput
