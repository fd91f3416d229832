#include "Reading/ReadingReminder.h"

#include <QRegularExpression>
#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

// 1 MiB of ordinary prose in both scripts that holds none of the factory terms, so every term is sought
// through the whole text.
const QString& text() {
    static const QString value = [] {
        const QString sentence = QStringLiteral("The quarterly report lists revenue, costs and plans. "
                                                "今天的会议讨论了预算和时间表。 ");
        QString result;
        while (result.size() * 2 < 1 << 20)
            result += sentence;
        return result;
    }();
    return value;
}

void classifyFactoryTerms(benchmark::State& state) {
    const ReadingTopicMatcher matcher(ReadingTopicMatcher::defaultKeywords());
    for (auto _ : state)
        benchmark::DoNotOptimize(matcher.match(text()));
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

// The yardstick: one case-insensitive alternation of the same terms over the same text.
void bareAlternation(benchmark::State& state) {
    QStringList escaped;
    for (const QString& keyword :
         ReadingTopicMatcher::normalizedKeywords(ReadingTopicMatcher::defaultKeywords()))
        escaped.append(QRegularExpression::escape(keyword));
    QRegularExpression expression(escaped.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
    expression.optimize();
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.match(text()).hasMatch());
    state.SetBytesProcessed(state.iterations() * text().size() * 2);
}

} // namespace

BENCHMARK(classifyFactoryTerms)->Unit(benchmark::kMillisecond);
BENCHMARK(bareAlternation)->Unit(benchmark::kMillisecond);
