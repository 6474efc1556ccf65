// The launcher's own resources: the type and ids under which its configuration, archive, the
// archive's name and the splash image travel.
#pragma once

namespace format {

inline constexpr const char* resourceType = "JAVA";
// The configuration text (a properties text, see properties_text.h).
inline constexpr int configurationId = 103;
// The application's archive (a JAR).
inline constexpr int archiveId = 102;
// The archive's SHA-256 as 64 lower-case hex digits, written whenever the archive is.
inline constexpr int archiveDigestId = 104;
// A splash screen image (PNG, GIF or JPEG).
inline constexpr int splashImageId = 105;
// The archive's file name, UTF-8, without a directory (archive_name.h): the name of its copy.
inline constexpr int archiveNameId = 106;

}  // namespace format
