// The mark by which karvelo-pack tells a Karvelo launcher from any other executable.
// Linked into the launcher program only (not into the core library), and kept by the linker
// although no code reads it.
extern const char karveloLauncherMark[];
__attribute__((used)) const char karveloLauncherMark[] = "@(#)KARVELO-LAUNCHER-1";
