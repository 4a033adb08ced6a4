# The JUCE modules the project uses, each compiled exactly once per build, in two static
# libraries: halcyon_juce_dsp holds the modules the DSP needs (core, audio basics and
# formats, dsp: no GUI, no X), and halcyon_juce every other module on top of it. The
# plug-in formats, the tests, the benchmarks and the tools link one of them.

set(HALCYON_JUCE_DEFINITIONS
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

# The DSP's modules: JUCE's targets bring their sources and those of their dependencies.
add_library(halcyon_juce_dsp STATIC)
target_link_libraries(halcyon_juce_dsp PRIVATE juce::juce_dsp PUBLIC juce::juce_recommended_config_flags)
target_compile_definitions(halcyon_juce_dsp PUBLIC ${HALCYON_JUCE_DEFINITIONS})
# juce_core's web streams are libcurl's (JUCE_USE_CURL).
find_package(CURL REQUIRED)
target_link_libraries(halcyon_juce_dsp PUBLIC CURL::libcurl)

# Consumers see the module headers and the same configuration the modules were
# compiled with, without compiling the module sources again.
target_include_directories(halcyon_juce_dsp INTERFACE $<TARGET_PROPERTY:halcyon_juce_dsp,INCLUDE_DIRECTORIES>)
target_compile_definitions(halcyon_juce_dsp INTERFACE $<TARGET_PROPERTY:halcyon_juce_dsp,COMPILE_DEFINITIONS>)

# The other modules: only their own sources, with their headers, definitions and system
# libraries, never again the modules halcyon_juce_dsp holds.
set(halcyon_juce_dsp_modules juce_core juce_audio_basics juce_audio_formats juce_dsp)
set(halcyon_juce_other_modules juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_devices juce_audio_processors juce_audio_utils)
get_property(halcyon_all_juce_modules GLOBAL PROPERTY _juce_module_names)

add_library(halcyon_juce STATIC)
target_link_libraries(halcyon_juce PUBLIC halcyon_juce_dsp)
foreach(module IN LISTS halcyon_juce_other_modules)
    get_target_property(sources ${module} INTERFACE_SOURCES)
    target_sources(halcyon_juce PRIVATE ${sources})
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
        get_target_property(values ${module} INTERFACE_${property})
        if(values)
            set_property(TARGET halcyon_juce APPEND PROPERTY ${property} ${values})
            set_property(TARGET halcyon_juce APPEND PROPERTY INTERFACE_${property} ${values})
        endif()
    endforeach()
    get_target_property(links ${module} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^juce::" "" bare "${link}")
        if(NOT bare IN_LIST halcyon_all_juce_modules AND NOT link STREQUAL "")
            target_link_libraries(halcyon_juce PUBLIC ${link})
        endif()
    endforeach()
endforeach()

target_link_libraries(halcyon_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

# In the fuzz and sanitizer builds, JUCE's own arithmetic is left to wrap as it is written to
# (its JSON parser multiplies long numbers past the range of a 64-bit integer);
# everything of ours keeps every check.
if(HALCYON_BUILD_FUZZERS OR HALCYON_SANITIZE)
    target_compile_options(halcyon_juce_dsp PRIVATE -fno-sanitize=signed-integer-overflow)
    target_compile_options(halcyon_juce PRIVATE -fno-sanitize=signed-integer-overflow)
endif()
