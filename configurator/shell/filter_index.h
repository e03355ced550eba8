// Finds settings by what an engineer remembers of them: words of the captions on the way down
// to a row ("канал 1 ту 57"), words of the keys on that way ("ch1 m230 57"), or a piece of the
// row's own key ("CH1_M230_57"). Any case; "ё" reads as "е".
//
// A query word of digits only must equal a word ("ту 5" is ТУ 5, not ТУ 50), any other query
// word must begin a word ("сч" finds "Счетчик"). A row matches when every query word matches a
// word on its way, or when the whole query is a piece of its key.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace quillon {

class EntryTreeModel;

class FilterIndex {
public:
    // Takes the words of every item of the model once; the model's items must not change.
    explicit FilterIndex(const EntryTreeModel& model);

    struct Result {
        // Per item of the model: the item matches; the item or one of its descendants does.
        std::vector<char> matches;
        std::vector<char> shown;
        int first = -1;  // the first matching item in tree order, -1 when none matches
        int count = 0;
    };
    // A query without a word matches nothing and shows nothing: the caller shows everything.
    Result Match(const QString& query) const;

    // The words of a text as the index keeps them: runs of letters and digits, lower case.
    static QStringList Words(const QString& text);

private:
    std::vector<int> m_parents;
    // The word numbers of item i are m_itemWords[m_wordStarts[i]..m_wordStarts[i + 1]).
    std::vector<int> m_wordStarts;
    std::vector<int> m_itemWords;
    QStringList m_words;
    std::vector<QString> m_keys;  // lower case
};

}  // namespace quillon
