// The sample application's configuration text, exactly as a launcher carries it (384 bytes, LF ends, one NUL).
#pragma once

#include <string>

inline std::string sampleConfigurationText() {
    static const char text[] =
        "arguments=a2b\n"
        "mainclassname=JFrame\n"
        "jvmsearch=registry;javahome;jrepath;jdkpath;exepath;jview\n"
        "minversion=1.4\n"
        "maxversion=\n"
        "currentdir=\n"
        "embedjar=false\n"
        "bundledvm=jre\n"
        "classpath=program.jar;lib\\\\comm.jar\n"
        "skel_Message=No compatible Java version has been found on your computer. Do you want to download it?\n"
        "skel_URL=http://www.java.com\n"
        "skel_SingleProcess=0\n"
        "skel_Debug=0\n"
        "javapropertiescount=0\n";
    // sizeof includes the terminating NUL, which the resource carries as its last byte.
    return std::string(text, sizeof text);
}
