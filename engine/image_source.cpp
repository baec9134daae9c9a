// The source's read statistics and the texts of a source that did not deliver.
#include "image_source.h"

size_t TImageSource::Read(void *buffer, size_t length, std::string *error) {
    size_t n = ReadNext(buffer, length, error);
    // The cache's one-byte probe past the end delivers 0 when the data ends there, and so leaves
    // the counts alone.
    if (n > 0) {
        BytesRead += int64_t(n);
        ++Reads;
    }
    return n;
}

std::string TImageSource::FailureText(const std::string &error, int64_t delivered) const {
    if (!error.empty())
        return error;
    std::string size = std::to_string(Size());
    // With a size of 5000, 3000 delivered reads as an early end; 5001, after a probe that found
    // more, as data going on.
    if (delivered < Size())
        return "The data of " + Name() + " ended after " + std::to_string(delivered) + " of its " +
               size + " bytes.";
    return "The data of " + Name() + " goes on past its " + size + " bytes.";
}

TSourceReadStats TImageSource::Stats() const { return {BytesRead.load(), Reads.load()}; }
