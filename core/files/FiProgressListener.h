#pragma once

// Told how far a long read has got (large files while they load).
class FiProgressListener {
public:
    virtual ~FiProgressListener() = default;
    // percent runs from 0 to 100.
    virtual void OnProgress(float percent) = 0;
};
