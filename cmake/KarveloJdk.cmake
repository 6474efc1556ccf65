# Finds the JDK the build compiles the sample with and the native tests run against, once, in the
# way find_package(JNI) looks: KARVELO_JDK_HOME when given, else JAVA_HOME, else the `javac` on the
# PATH with its links resolved (/usr/bin/javac -> /usr/lib/jvm/<jdk>/bin/javac). Any version with
# jni.h and javac will do. Sets the cache entry KARVELO_JDK_HOME.
if(NOT KARVELO_JDK_HOME)
  set(jdk_home "")
  if(DEFINED ENV{JAVA_HOME} AND EXISTS "$ENV{JAVA_HOME}/bin/javac")
    set(jdk_home "$ENV{JAVA_HOME}")
  else()
    find_program(KARVELO_PATH_JAVAC javac NO_CMAKE_FIND_ROOT_PATH)
    if(KARVELO_PATH_JAVAC)
      file(REAL_PATH "${KARVELO_PATH_JAVAC}" javac_real)
      get_filename_component(jdk_bin "${javac_real}" DIRECTORY)
      get_filename_component(jdk_home "${jdk_bin}" DIRECTORY)
    endif()
  endif()
  if(NOT jdk_home OR NOT EXISTS "${jdk_home}/include/jni.h")
    message(FATAL_ERROR "No JDK found (javac on the PATH, or JAVA_HOME, with include/jni.h): "
                        "run scripts/packages, or set KARVELO_JDK_HOME")
  endif()
  file(REAL_PATH "${jdk_home}" jdk_home)
  set(KARVELO_JDK_HOME "${jdk_home}" CACHE PATH "JDK whose jni.h, javac and VM the build and the tests use" FORCE)
endif()
message(STATUS "JDK: ${KARVELO_JDK_HOME}")
