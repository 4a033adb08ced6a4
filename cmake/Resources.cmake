# Everything embedded in the plug-in: the generated artwork (see tools/artgen),
# the two Inter fonts from Debian's fonts-inter package and the factory presets.
# JUCE derives each BinaryData identifier from the file name, so the staged
# file names are chosen to give the identifiers the code uses.

set(HALCYON_RESOURCE_STAGE "${CMAKE_BINARY_DIR}/resources")

set(HALCYON_INTER_DIR "/usr/share/fonts/opentype/inter" CACHE PATH "Folder holding Inter-Light.otf and Inter-Medium.otf")
foreach(pair "Inter-Light.otf:KXFontInterLight.otf" "Inter-Medium.otf:KXFontInterMedium.otf")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(NOT EXISTS "${HALCYON_INTER_DIR}/${from}")
        message(FATAL_ERROR "${HALCYON_INTER_DIR}/${from} is missing: run scripts/install-deps.sh (package fonts-inter)")
    endif()
    configure_file("${HALCYON_INTER_DIR}/${from}" "${HALCYON_RESOURCE_STAGE}/fonts/${to}" COPYONLY)
    list(APPEND HALCYON_FONT_FILES "${HALCYON_RESOURCE_STAGE}/fonts/${to}")
endforeach()

file(GLOB HALCYON_PRESET_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/presets/*.preset")

# Filled by cmake/Artwork.cmake once the artwork generator exists.
set(HALCYON_ARTWORK_FILES)
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/Artwork.cmake")
    include(Artwork)
endif()

juce_add_binary_data(halcyon_binary_data
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${HALCYON_FONT_FILES} ${HALCYON_PRESET_FILES} ${HALCYON_ARTWORK_FILES})
