# The plug-in's own code: processor, DSP, presets, editor, chrome, update check.
# Built once as a static library that the plug-in formats, tests, benchmarks
# and tools share.

file(GLOB_RECURSE HALCYON_CORE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.h")

# The block math compiled for AVX2, chosen at run time on CPUs that have it.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/source/dsp/BlockMathWide.cpp" PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
else()
    list(FILTER HALCYON_CORE_SOURCES EXCLUDE REGEX "/BlockMathWide\\.cpp$")
endif()

add_library(halcyon_core STATIC ${HALCYON_CORE_SOURCES})
target_include_directories(halcyon_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")
find_package(ZLIB REQUIRED)
target_link_libraries(halcyon_core
    PUBLIC halcyon_juce halcyon_binary_data halcyon_artwork
    PRIVATE ZLIB::ZLIB juce::juce_recommended_warning_flags)
# The maker's web addresses. HALCYON_UPDATE_URL in the environment overrides
# the version document's address at run time; set empty, it turns the check off.
set(HALCYON_UPDATE_URL "https://kaleidobox.audio/updates/halcyon-480-levelkeeper.json" CACHE STRING "Version document the plug-in checks once per instance")
set(HALCYON_MANUAL_URL "https://kaleidobox.audio/manuals/halcyon-480-levelkeeper" CACHE STRING "Manual page the menu opens")
set(HALCYON_DOWNLOAD_URL "https://kaleidobox.audio/downloads/halcyon-480-levelkeeper" CACHE STRING "Download page the update dialog opens")

target_compile_definitions(halcyon_core PUBLIC
    HALCYON_VERSION_STRING="${HALCYON_VERSION}"
    HALCYON_UPDATE_URL="${HALCYON_UPDATE_URL}"
    HALCYON_MANUAL_URL="${HALCYON_MANUAL_URL}"
    HALCYON_DOWNLOAD_URL="${HALCYON_DOWNLOAD_URL}")
