# The plug-in formats. Their shared code holds only JUCE's small plug-in client
# glue; the processor and everything else comes from halcyon_core.

set(HALCYON_LV2_URI "https://kaleidobox.audio/plugins/halcyon-480-levelkeeper")

# The program that writes the LV2 bundle's description files after the link. JUCE makes its
# own only when no target of this name exists; ours runs the plug-in in a private home with
# the update check off (see tools/lv2-manifest/Main.cpp).
add_executable(juce_lv2_helper "${CMAKE_CURRENT_SOURCE_DIR}/tools/lv2-manifest/Main.cpp")
target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS})

juce_add_plugin(HalcyonLevelkeeper
    PRODUCT_NAME "KX Halcyon 480 Levelkeeper"
    COMPANY_NAME "Kaleidobox"
    VERSION ${HALCYON_VERSION}
    PLUGIN_MANUFACTURER_CODE Kxbx
    PLUGIN_CODE Hl48
    FORMATS VST3 LV2 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    LV2URI "${HALCYON_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_link_libraries(HalcyonLevelkeeper PUBLIC halcyon_core)

# Debian's JUCE falls back to the product name as LV2 URI unless the URI is
# defined before its settings check; a plain name is no valid URI for hosts.
target_compile_definitions(HalcyonLevelkeeper PUBLIC JucePlugin_LV2URI="${HALCYON_LV2_URI}")

set(HALCYON_VST3_BUNDLE "${CMAKE_BINARY_DIR}/HalcyonLevelkeeper_artefacts/${CMAKE_BUILD_TYPE}/VST3/KX Halcyon 480 Levelkeeper.vst3")
set(HALCYON_LV2_BUNDLE "${CMAKE_BINARY_DIR}/HalcyonLevelkeeper_artefacts/${CMAKE_BUILD_TYPE}/LV2/KX Halcyon 480 Levelkeeper.lv2")

# The plug-in binaries export only their entry points.
foreach(format VST3 LV2)
    target_link_options(HalcyonLevelkeeper_${format} PRIVATE "LINKER:--exclude-libs,ALL")
endforeach()
foreach(format VST3 LV2 Standalone)
    halcyon_use_artwork_library(HalcyonLevelkeeper_${format})
endforeach()
