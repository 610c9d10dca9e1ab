// A source scene converted by the import plug-in, as the engine converts it when the show
// starts, but into a temporary folder of its own outside the show: the checker reads what
// the conversion gives without writing a file into the show.
#pragma once

#include "VEK_ShowFiles.h"

#include <memory>
#include <string>
#include <vector>

namespace showcheck {

class TrialConversion {
public:
    // Converts source for the scene file sceneFile (whose name the converted file and its
    // textures take). The plug-in's messages are not shown: the last one becomes the
    // problem when the conversion fails. animation names the one animation to keep (the
    // scene element's attribute; empty: the plug-in's choice).
    TrialConversion(const std::string& source, const std::string& sceneFile, const std::string& animation = {});
    ~TrialConversion();   // removes the temporary folder with everything in it
    TrialConversion(const TrialConversion&) = delete;
    TrialConversion& operator=(const TrialConversion&) = delete;

    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }   // "does not convert (…)" and the like
    const std::string& outputPath() const { return output_; }   // the converted scene file
    // The bitmaps the conversion would not read (they lie outside the show), as the import
    // logs them: "*BITMAP "NAME" is not read: why".
    std::vector<std::string> refusedBitmaps() const;

private:
    void convert(const std::string& source, const std::string& sceneFile, const std::string& animation);

    std::string folder_;   // empty when none could be made
    // The checker reads the conversion's output there although reads keep to the show.
    std::unique_ptr<showfiles::PrivateFolderReads> readable_;
    std::string output_;
    std::string problem_;
    std::string log_;      // the conversion's log
};

}  // namespace showcheck
