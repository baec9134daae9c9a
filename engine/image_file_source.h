// The image file (image_file.h) as a burn's source. Its failures keep the image file's own
// text ("Error reading image file").
#pragma once
#include "image_source.h"

#include <cstdio>
#include <string>

class TImageFileSource : public TImageSource {
  public:
    // Takes over an open image file (OpenImageFile); its size is taken now.
    TImageFileSource(std::FILE *file, std::string path);
    ~TImageFileSource() override;
    int64_t Size() const override { return Bytes; }
    std::string Name() const override { return Path; }
    void Close() override;
    std::string FailureText(const std::string &, int64_t) const override { return {}; }

  protected:
    size_t ReadNext(void *buffer, size_t length, std::string *error) override;

  private:
    std::FILE *File;
    std::string Path;
    int64_t Bytes;
};
