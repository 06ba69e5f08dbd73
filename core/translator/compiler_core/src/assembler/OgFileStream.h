#pragma once

// Stand-in: the output file stream of the output products. It opens the file
// when made, hands out the stream, and removes the file again unless the
// writer committed it. Write and close failures, and the console's notices,
// come with the output generator's messages; an open failure is reported as
// an internal error until then.

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

class OgFileStream {
public:
    // "-" writes to standard output.
    explicit OgFileStream(const std::string& name,
                          std::ios_base::openmode mode = std::ios_base::out |
                                                         std::ios_base::trunc);
    ~OgFileStream();
    OgFileStream(const OgFileStream&) = delete;
    OgFileStream& operator=(const OgFileStream&) = delete;

    std::ostream& Stream();
    void Commit();
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<std::ofstream> file_;
    std::string name_;
    bool opened_ = false;
    bool committed_ = false;
};
