#pragma once

#include <string>

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    void Write(const std::string& name, const std::string& bytes) const { WriteFile(*this / name, bytes); }
    static void WriteFile(const std::string& path, const std::string& bytes);
    std::string Read(const std::string& name) const;

private:
    std::string path_;
};

// Makes a file immutable, so that even root cannot open it for writing, and lifts that
// again on destruction. Active() is false where the file system or the process's
// rights do not allow it.
class ImmutableFile {
public:
    explicit ImmutableFile(std::string path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool Active() const { return active_; }

private:
    bool SetFlag(bool on);
    std::string path_;
    bool active_ = false;
};
