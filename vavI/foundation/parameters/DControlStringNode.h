#pragma once

#include "foundation/parameters/DControlNode.h"
#include "foundation/parameters/DPublished.h"

#include <string_view>
#include <vector>

namespace marrowfen {

/// A text parameter, or a choice among named options. The value need not be one of the choices.
class DControlStringNode : public DControlNode {
public:
    DControlStringNode(std::string_view name, std::string value, bool usePool = false);
    DControlStringNode(const DControlStringNode& other);

    /// Copies the text; the audio thread uses Equals or GetIndex.
    std::string GetValue() const;
    bool Equals(std::string_view text) const;
    void SetValue(const std::string& value);
    /// For the program's own changes: disabling keeps only the user's hands off.
    void SetValueEvenIfDisabled(const std::string& value);
    /// A name or title that files and peers set keeps at most this many bytes of what they give, in whole characters.
    void LimitLength(size_t bytes) { mLongest = bytes; }

    /// The value's position among the choices. For a value that is none of them, the last position that was one;
    /// -1 if there has never been any.
    int GetIndex() const;

    /// Ignores an index outside the choices. Notifies even when the choice was already selected.
    void SetIndex(int index);

    /// Ignores an empty list. Allowed while disabled.
    void SetChoices(const std::vector<std::string>& choices);
    virtual void GetChoices(std::vector<std::string>& choices);
    /// Hands `test` the choices without copying them, as the audio thread needs, and gives its answer.
    template <class Test>
    bool TestChoices(Test test) const
    {
        return test(*mSelection.Read()->choices);
    }

    void Handle(const DMessagePtr& message) override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;

protected:
    void WriteValue(DMessage& message) const override;

private:
    struct Selection {
        std::string value;
        std::shared_ptr<const std::vector<std::string>> choices = std::make_shared<std::vector<std::string>>();
        int index = -1;

        bool HasChoice(int position) const;
        void FindIndex();
    };

    void Announce(int32_t what, const std::string& value);

    DPublished<Selection> mSelection;
    size_t mLongest = std::string::npos;
};

} // namespace marrowfen
