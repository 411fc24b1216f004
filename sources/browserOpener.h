// Opens web addresses in the system browser. Tests put their own opener in
// place of the system browser so that nothing is launched.
#pragma once

#include <functional>

class QUrl;

using BrowserOpener = std::function<bool(const QUrl&)>;

// Opens url with the current opener; the system browser unless replaced.
bool openInBrowser(const QUrl& url);

// For tests only: replaces the opener; an empty opener restores the system
// browser. Returns the opener that was in place.
BrowserOpener setBrowserOpenerForTesting(BrowserOpener opener);
