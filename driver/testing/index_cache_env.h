// The index cache's environment for tests and benchmarks: the cache in a
// scratch folder of their own, or turned off.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane_test {

inline void setEnvironment(const char* name, const std::string& value)
{
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

inline std::string environment(const char* name)
{
#if defined(_WIN32)
    char* value = nullptr;
    size_t length = 0;
    if (_dupenv_s(&value, &length, name) != 0 || !value) return {};
    std::string s(value);
    std::free(value);
    return s;
#else
    const char* value = std::getenv(name);
    return value ? value : "";
#endif
}

// The index cache in `dir` from now on; an empty dir turns the cache off.
inline void useIndexCache(const std::string& dir)
{
    setEnvironment("ORVANE_INDEX_CACHE_DIR", dir);
    setEnvironment("ORVANE_INDEX_CACHE", dir.empty() ? "0" : "");
}

// useIndexCache for one test, the environment restored when the object goes.
class IndexCacheEnv {
public:
    // The cache in `dir`; an empty dir turns the cache off.
    explicit IndexCacheEnv(const std::string& dir)
        : savedDir(environment("ORVANE_INDEX_CACHE_DIR")), savedSwitch(environment("ORVANE_INDEX_CACHE"))
    {
        use(dir);
    }
    ~IndexCacheEnv()
    {
        setEnvironment("ORVANE_INDEX_CACHE_DIR", savedDir);
        setEnvironment("ORVANE_INDEX_CACHE", savedSwitch);
    }
    void use(const std::string& dir) { useIndexCache(dir); }

private:
    std::string savedDir, savedSwitch;
};

// The entry files in a cache folder.
inline std::vector<std::filesystem::path> cacheEntries(const std::string& dir)
{
    std::vector<std::filesystem::path> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".idx") entries.push_back(it->path());
    return entries;
}

}  // namespace orvane_test
