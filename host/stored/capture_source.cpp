#include "host/stored/capture_source.h"

#include "host/stored/stored_capture.h"

bool CaptureSource::OpenStored(const std::string& path, std::string& error)
{
    return OpenUnindexed(path, error) && IndexStream(error);
}

bool CaptureSource::OpenUnindexed(const std::string& path, std::string& error)
{
    path_ = path;
    if (!OpenStoredCapture(path, file_, error)) return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file_.GetHandle(), &high);
    // A file of 4 GiB or more is no stored capture the reader takes, and
    // one the address space has no room for: both are loaded instead, as
    // far as they can be.
    if (high == 0 && mapped_.Map(file_.GetHandle(), size)) return true;
    file_.Abort();
    if (!LoadStoredCapture(path, list_, error)) return false;
    ViewList();
    return true;
}

bool CaptureSource::IndexStream(std::string& error)
{
    streamed_ = true;
    if (!mapped_.Data()) {
        stream_.Fill(records_);  // loaded
        return true;
    }
    CfgFileLoadError failure = {};
    if (stream_.Index(mapped_.Data(), mapped_.Size(), &failure)) return true;
    error = StoredCaptureFailure(path_, failure);
    return false;
}
