# The plug-in formats. Their shared code holds only JUCE's small plug-in client
# glue; the processor and everything else comes from halcyon_core.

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
    LV2URI "urn:kaleidobox:halcyon-480-levelkeeper"
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_link_libraries(HalcyonLevelkeeper PUBLIC halcyon_core)

set(HALCYON_VST3_BUNDLE "${CMAKE_BINARY_DIR}/HalcyonLevelkeeper_artefacts/${CMAKE_BUILD_TYPE}/VST3/KX Halcyon 480 Levelkeeper.vst3")
set(HALCYON_LV2_BUNDLE "${CMAKE_BINARY_DIR}/HalcyonLevelkeeper_artefacts/${CMAKE_BUILD_TYPE}/LV2/KX Halcyon 480 Levelkeeper.lv2")
