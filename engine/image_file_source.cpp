// The image file as a burn's source.
#include "image_file_source.h"

#include "image_file.h"

#include <utility>

TImageFileSource::TImageFileSource(std::FILE *file, std::string path)
    : File(file), Path(std::move(path)), Bytes(file ? ImageFileSize(file) : -1) {}

TImageFileSource::~TImageFileSource() { Close(); }

// CloseImageFile also nulls File, so the destructor can call this again after an explicit Close.
void TImageFileSource::Close() { CloseImageFile(File); }

// Leaves the error text unset: a failed read shows only as a short count.
size_t TImageFileSource::ReadNext(void *buffer, size_t length, std::string *) {
    return File ? ReadImageFile(File, buffer, length) : 0;
}
