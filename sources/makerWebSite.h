// The maker's web site, offered by Help > "About us".
#pragma once

inline constexpr const char kMakerWebSite[] = "https://www.orvane.com/";
