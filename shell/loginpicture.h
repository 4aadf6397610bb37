#pragma once
// The banner of the sign-in window is delivered beside the program as
// "Login.dll": the picture's bytes, each XORed with one key byte. The build
// writes it from resources/login_banner.png (app/loginpicture_tool.cpp).
//
// Plain C++ on purpose: the build tool includes it too.

inline constexpr const char *kLoginPictureFileName = "Login.dll";
inline constexpr int kLoginPictureKey = 0xA7;
