/*
 * Routes openInBrowser through a replaceable function kept in a function-local static. When that
 * function is empty, Qt's desktop services open the address.
 */
#include "sources/browserOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace {

BrowserOpener& replacedOpener()
{
    static BrowserOpener opener;
    return opener;
}

}  // namespace

bool openInBrowser(const QUrl& url)
{
    if (replacedOpener()) {
        return replacedOpener()(url);
    }
    return QDesktopServices::openUrl(url);
}

BrowserOpener setBrowserOpenerForTesting(BrowserOpener opener)
{
    BrowserOpener previous = std::move(replacedOpener());
    replacedOpener() = std::move(opener);
    return previous;
}
