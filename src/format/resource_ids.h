// The launcher's own resources: the type and ids under which its configuration and archive travel.
#pragma once

namespace format {

inline constexpr const char* resourceType = "JAVA";
// The configuration text (a properties text, see properties_text.h).
inline constexpr int configurationId = 103;
// The application's archive (a JAR).
inline constexpr int archiveId = 102;

}  // namespace format
