#pragma once

#include <Corvane.Core/Identity/TokenCredential.h>

#include <QString>

#include <memory>

namespace Corvane::Core::Diagnostics {

// The credential every Azure call takes its tokens from: it asks the wrapped one
// (the Azure CLI login or the browser sign-in) and writes each token it hands out to
// the diagnostics log under "Token", with the scopes, the tenant, how long it took
// and until when it is good; never the token itself. A failure is logged and passed
// on unchanged; a cancellation is passed on without an entry.
class DiagnosticCredential final : public Identity::TokenCredential
{
public:
    // The label names the way of signing in inside a sentence: "az login",
    // "the browser sign-in".
    DiagnosticCredential(std::shared_ptr<Identity::TokenCredential> inner, QString label);

    QCoro::Task<Identity::AccessToken> getTokenAsync(Identity::TokenRequestContext request,
                                                     std::stop_token cancel = {}) override;

    const QString &label() const noexcept { return m_label; }
    const std::shared_ptr<Identity::TokenCredential> &inner() const noexcept { return m_inner; }

    // The scopes and the tenant of a request as the log names them: "<scopes> in the
    // home tenant" or "<scopes> in tenant <id>".
    static QString describe(const Identity::TokenRequestContext &request);

private:
    void got(const Identity::TokenRequestContext &request, qint64 elapsedNanoseconds,
             const Identity::AccessToken &token) const;

    std::shared_ptr<Identity::TokenCredential> m_inner;
    QString m_label;
};

} // namespace Corvane::Core::Diagnostics
