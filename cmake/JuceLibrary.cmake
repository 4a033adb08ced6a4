# One static library holding every JUCE module the project uses. The plug-in
# formats, the tests, the benchmarks and the tools all link it, so JUCE is
# compiled exactly once per build.

add_library(halcyon_juce STATIC)

target_link_libraries(halcyon_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(halcyon_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Consumers see the module headers and the same configuration the modules were
# compiled with, without compiling the module sources again.
target_include_directories(halcyon_juce INTERFACE
    $<TARGET_PROPERTY:halcyon_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(halcyon_juce INTERFACE
    $<TARGET_PROPERTY:halcyon_juce,COMPILE_DEFINITIONS>)

find_package(CURL REQUIRED)
target_link_libraries(halcyon_juce PUBLIC CURL::libcurl juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

# In the fuzz and sanitizer builds, JUCE's own arithmetic is left to wrap as it is written to
# (its JSON parser multiplies long numbers past the range of a 64-bit integer);
# everything of ours keeps every check.
if(HALCYON_BUILD_FUZZERS OR HALCYON_SANITIZE)
    target_compile_options(halcyon_juce PRIVATE -fno-sanitize=signed-integer-overflow)
endif()
