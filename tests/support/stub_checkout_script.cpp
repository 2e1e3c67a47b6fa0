/*
 * Builds the JavaScript of a pretend gateway checkout by filling the "@...@" marks of a fixed
 * template with the header's constants and the buttons to press. Run in a page, the text puts a
 * constructor at window.Razorpay. The page creates an object with its options, registers
 * payment.failed handlers through on(), then calls open(), which draws the panel and ties its
 * buttons to the callbacks found in those options.
 */
#include "support/stub_checkout_script.h"

namespace StubCheckout {

// The names are pasted in as Latin-1 without escaping and looked up as element ids, so each must
// be exactly one of the four button ids.
QByteArray script(const QStringList& autoClick) {
    QByteArray autoList;
    for (const QString& name : autoClick) {
        // The comma goes before each entry but the first: "fail" and "pay" become ["fail","pay"]
        // in the script, and an empty list leaves [], which presses nothing.
        if (!autoList.isEmpty()) autoList += ',';
        autoList += '"' + name.toLatin1() + '"';
    }
    QByteArray text = R"JS((function () {
  var kPaymentId = "@PAYMENT_ID@", kSignature = "@SIGNATURE@";
  function Checkout(options) {
    this.options = options || {};
    this.failed = [];
  }
  Checkout.prototype.on = function (name, handler) {
    if (name === "payment.failed") this.failed.push(handler);
  };
  Checkout.prototype.open = function () {
    var o = this.options, self = this;
    var panel = document.createElement("div");
    panel.id = "stubCheckout";
    panel.style.cssText = "position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;" +
      "justify-content:center;gap:14px;background:#ffffff;font:15px Roboto,sans-serif;color:#17302e";
    var title = document.createElement("div");
    title.style.cssText = "font-size:20px;font-weight:600";
    title.textContent = "Test checkout (no real payment)";
    var what = document.createElement("div");
    what.textContent = (o.description || "") + (o.amount !== undefined ? " \u2014 " + (o.currency || "") + " " +
      (Number(o.amount) / 100).toFixed(2) : "");
    panel.appendChild(title);
    panel.appendChild(what);
    var row = document.createElement("div");
    row.style.cssText = "display:flex;gap:10px";
    function button(id, label, action) {
      var b = document.createElement("button");
      b.id = id;
      b.textContent = label;
      b.style.cssText = "font:inherit;padding:10px 18px;border-radius:8px;border:1px solid #0f766e;" +
        "background:" + (id === "pay" ? "#0f766e;color:#fff" : "#fff;color:#0f766e");
      b.onclick = action;
      row.appendChild(b);
    }
    button("pay", "Pay", function () {
      if (o.handler) o.handler({ razorpay_payment_id: kPaymentId, razorpay_order_id: o.order_id,
                                 razorpay_signature: kSignature });
    });
    button("fail", "Fail", function () {
      var response = { error: { code: "BAD_REQUEST_ERROR", description: "@DECLINED@", reason: "payment_failed" } };
      self.failed.forEach(function (h) { h(response); });
    });
    button("cancel", "Cancel", function () { if (o.modal && o.modal.ondismiss) o.modal.ondismiss(); });
    button("wallet", "External wallet", function () {
      if (o.external && o.external.handler) o.external.handler({ wallet: "@WALLET@" });
    });
    panel.appendChild(row);
    document.body.appendChild(panel);
    [@AUTO@].forEach(function (id) { document.getElementById(id).click(); });
  };
  window.Razorpay = Checkout;
})();
)JS";
    text.replace("@PAYMENT_ID@", kPaymentId);
    text.replace("@SIGNATURE@", kSignature);
    text.replace("@DECLINED@", kDeclinedText);
    text.replace("@WALLET@", kWalletName);
    // This mark stands in bare brackets, not in quotes like the others, because autoList brings
    // its own quotes.
    text.replace("@AUTO@", autoList);
    return text;
}

}  // namespace StubCheckout
