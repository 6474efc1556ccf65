// What karvelo-pack takes from the JAR's manifest into the configuration, as the java tool takes it
// for `java -jar`: the main class, the module options, and for an embedded JAR its Class-Path.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bytes.h"

namespace pack {

struct ManifestDefaults {
    // key=value lines appended to the configuration text (the last entry of a key wins), "" for none.
    std::string additions;
    std::vector<std::string> notes;     // one line per change, for the user
    std::vector<std::string> warnings;  // attributes that could not be used, and why
    std::string splashEntry;            // SplashScreen-Image: the entry inside the JAR, "" for none
};

// The changes the main attributes of a manifest (manifestMainAttributes) make to `configuration`:
// Main-Class when it sets no mainclassname; Add-Opens, Add-Exports and Enable-Native-Access as
// --add-opens/--add-exports/--enable-native-access options added to jvmoptions; Class-Path entries
// added to classpath when `embedded` (the VM resolves them next to the archive copy otherwise).
ManifestDefaults manifestDefaults(const std::map<std::string, std::string>& attributes, ByteView configuration,
                                  bool embedded);

// A value as the configuration text writes it: backslashes, line ends and tabs escaped.
std::string escapeConfigurationValue(const std::string& value);

}  // namespace pack
