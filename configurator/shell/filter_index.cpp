/*
 * Reads the words of every item's caption and key once, then answers each query by marking
 * matching items and their ancestors. Words are lower-cased with ё read as е and stored once each
 * in m_words. Each item keeps a run of word numbers in m_itemWords, bounded by m_wordStarts. Match
 * walks the items in pre-order once per query word, so an item also counts words found on its
 * ancestors.
 */
#include "shell/filter_index.h"

#include <QHash>
#include <algorithm>

#include "settings/setup_entry.h"
#include "shell/entry_tree_model.h"

namespace quillon {
namespace {

QString Folded(const QString& text) {
    QString folded = text.toLower();
    folded.replace(QChar(0x0451), QChar(0x0435));  // ё -> е
    return folded;
}

bool AllDigits(const QString& word) {
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

QStringList FilterIndex::Words(const QString& text) {
    const QString folded = Folded(text);
    QStringList words;
    qsizetype start = -1;
    // i runs one past the end so that a word reaching the end of the text is closed; "ТУ-57" gives
    // "ту" and "57".
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool inWord = i < folded.size() && folded[i].isLetterOrNumber();
        if (inWord && start < 0) {
            start = i;
        } else if (!inWord && start >= 0) {
            words.append(folded.mid(start, i - start));
            start = -1;
        }
    }
    return words;
}

FilterIndex::FilterIndex(const EntryTreeModel& model) {
    const int count = model.ItemCount();
    m_parents.reserve(static_cast<size_t>(count));
    m_wordStarts.reserve(static_cast<size_t>(count) + 1);
    m_keys.reserve(static_cast<size_t>(count));
    // The meter nodes repeat a few hundred words thousands of times.
    QHash<QString, int> numbers;
    // A word already seen reuses its number, so m_words holds each distinct word once.
    const auto add = [&](const QString& word) {
        auto known = numbers.constFind(word);
        if (known == numbers.constEnd()) {
            known = numbers.insert(word, static_cast<int>(m_words.size()));
            m_words.append(word);
        }
        m_itemWords.push_back(*known);
    };
    for (int item = 0; item < count; ++item) {
        m_parents.push_back(model.ParentItem(item));
        m_wordStarts.push_back(static_cast<int>(m_itemWords.size()));
        const QString key = QString::fromStdString(model.EntryOfItem(item)->GetKey());
        for (const QString& word : Words(model.Caption(item))) {
            add(word);
        }
        for (const QString& word : Words(key)) {
            add(word);
        }
        m_keys.push_back(Folded(key));
    }
    // The closing entry lets the last item's run end at m_wordStarts[count] like any other.
    m_wordStarts.push_back(static_cast<int>(m_itemWords.size()));
}

FilterIndex::Result FilterIndex::Match(const QString& query) const {
    Result result;
    const QStringList queryWords = Words(query);
    if (queryWords.isEmpty()) {
        return result;
    }
    const size_t count = m_parents.size();
    std::vector<char> everyWord(count, 1);
    std::vector<char> onTheWay(count);
    std::vector<char> wordMatches(static_cast<size_t>(m_words.size()));
    for (const QString& queryWord : queryWords) {
        // A digits-only query word must equal a word, so "5" does not match "50".
        const bool exact = AllDigits(queryWord);
        for (qsizetype w = 0; w < m_words.size(); ++w) {
            const QString& word = m_words[w];
            wordMatches[static_cast<size_t>(w)] =
                exact ? word == queryWord : word.startsWith(queryWord);
        }
        // Parents come before their children, so a parent's answer is known when a child asks.
        for (size_t item = 0; item < count; ++item) {
            const int parent = m_parents[item];
            // An item inherits a match from its parent. For "канал 1", a row under "Канал 1"
            // matches "канал" through that parent.
            bool found = parent >= 0 && onTheWay[static_cast<size_t>(parent)];
            for (int i = m_wordStarts[item]; !found && i < m_wordStarts[item + 1]; ++i) {
                found = wordMatches[static_cast<size_t>(m_itemWords[static_cast<size_t>(i)])];
            }
            onTheWay[item] = found;
            // everyWord stays set only while each query word so far was found on the item's way.
            everyWord[item] = everyWord[item] && found;
        }
    }

    const QString piece = Folded(query.trimmed());
    result.matches.assign(count, 0);
    result.shown.assign(count, 0);
    for (size_t item = 0; item < count; ++item) {
        // The whole trimmed query is looked for inside the key, so "ch1_m230" matches the key
        // "ch1_m230_57". The query here always holds a word, so piece is never empty. An item with
        // an empty key never matches this way.
        const bool keyPiece = !m_keys[item].isEmpty() && m_keys[item].contains(piece);
        if (everyWord[item] || keyPiece) {
            result.matches[item] = 1;
            result.shown[item] = 1;
            ++result.count;
            if (result.first < 0) {
                result.first = static_cast<int>(item);
            }
        }
    }
    // Children come after their parents, so walking backwards passes shown up through every
    // ancestor in one sweep.
    for (size_t item = count; item-- > 0;) {
        const int parent = m_parents[item];
        if (result.shown[item] && parent >= 0) {
            result.shown[static_cast<size_t>(parent)] = 1;
        }
    }
    return result;
}

}  // namespace quillon
