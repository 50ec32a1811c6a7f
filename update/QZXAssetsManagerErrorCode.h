#pragma once
// The failures the downloader object reports to its listeners.

enum class QZXAssetsManagerErrorCode : int {
    // Creating the temporary pack file failed.
    TempFileError = 0,
    // The pack download failed.
    DownloadError = 1,
    // The settings request failed.
    CheckError = 2,
    // Unpacking the pack failed.
    UnpackError = 3,
};
