#pragma once

// The entries of the title-bar menus: the menus show these texts and the
// menus' one handler tells the entries apart by them.
namespace menu_text {
inline constexpr const char* kOpenRecording = "Open Recording";
inline constexpr const char* kRecordingInformation = "Recording information";
inline constexpr const char* kExportFrame = "Export frame...";
inline constexpr const char* kExportVideo = "Export video...";
inline constexpr const char* kQuit = "Quit";
inline constexpr const char* kOpenCamera = "Open Camera";
inline constexpr const char* kAboutUs = "About us";
}  // namespace menu_text
